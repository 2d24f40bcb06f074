#include "platform/hosts/terminal_host.h"

#include <curses.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/files/text_file.h"
#include "platform/hosts/terminal_session.h"
#include "platform/keys/curses_keys.h"
#include "platform/serial/serial.h"

namespace peltra {

SessionStart TerminalHost::start() {
    SessionStart started = start_terminal_session();
    if (started == SessionStart::started) renderer_.start();
    return started;
}

namespace {

// How often at most a program that is busy (never waiting) reads the terminal for keys; the
// pacing clock below moves in ticks, so in practice once a tick.
constexpr uint64_t key_check_interval_us = 1000;

// At most this many keys are read from the terminal at a time (the rest at the next key
// check), so a paste of any size goes out to the line while it comes in, and what the
// device sends meanwhile is shown, instead of the whole paste being read first.
constexpr int keys_per_drain = 512;

// The clock that paces drawing and key checks, which run for every byte received and
// every cell changed (a window scroll changes over a thousand). It costs a memory read,
// where the precise clock costs ten times as much, and moves in steps of a few ms.
uint64_t pacing_clock_us() {
    return clock_us(CLOCK_MONOTONIC_COARSE);
}

}  // namespace

void TerminalHost::drain_terminal() {
    terminal_readable_ = false;
    last_drain_us_ = pacing_clock_us();
    wint_t input;
    int kind;
    int taken = 0;
    while (taken++ < keys_per_drain && (kind = get_wch(&input)) != ERR) {
        if (!feed_curses_input(decoder_, kind, input, monotonic_us())) renderer_.resized();
    }
    decoder_.release_due(monotonic_us());
}

// A terminating signal ends the program here, at a wait, where nothing is half done: the
// open files are written out, the lines hung up and the terminal put back first.
void TerminalHost::end_if_signalled() {
    int signal_number = pending_termination_signal();
    if (signal_number == 0) return;
    close_all_text_files();
    close_all_ports();
    restore_terminal();
    end_by_signal(signal_number);
}

// A transfer looks for a key after every byte, and reading the terminal is a system call:
// it is read at most every key_check_interval_us, and at once when a wait found it readable.
// Every read takes all the terminal has, so a wait that does not read it still wakes for
// the next key. A program that never waits (received bytes always queued: a flood faster
// than it takes them) has its last changes drawn here, at the draw interval; not while a key
// it has not taken yet waits, when its waits draw as ever.
void TerminalHost::take_terminal_input() {
    if (terminal_readable_ || pacing_clock_us() - last_drain_us_ >= key_check_interval_us) {
        drain_terminal();
        if (decoder_.key_count() == 0) renderer_.draw_if_due(last_drain_us_);
    }
}

bool TerminalHost::poll_key(BiosKey& key) {
    end_if_signalled();
    take_terminal_input();
    bool taken = decoder_.take(key);
    keys_seen_ = decoder_.key_count();
    return taken;
}

bool TerminalHost::keys_pending() {
    end_if_signalled();
    take_terminal_input();
    keys_seen_ = decoder_.key_count();
    return keys_seen_ > 0;
}

// The wait ends in time to let a held ESC out as the Esc key, and just after the monotonic
// clock's next second, so time-outs counted in whole seconds end on time.
int TerminalHost::wait_limit_ms(int max_ms) {
    max_ms = wait_within_second_ms(max_ms);
    uint64_t deadline;
    if (!decoder_.escape_deadline(deadline)) return max_ms;
    uint64_t now = monotonic_us();
    if (deadline <= now) return 0;
    uint64_t left_ms = (deadline - now + 999) / 1000;
    return left_ms < static_cast<uint64_t>(max_ms) ? static_cast<int>(left_ms) : max_ms;
}

// True when a key or a byte may be there (or a signal came), false when limit_ms passed.
bool TerminalHost::poll_input(SerialLine* line, int limit_ms) {
    pollfd watched[2] = {{STDIN_FILENO, POLLIN, 0}, {-1, POLLIN, 0}};
    if (line) watched[1] = {line->wait_descriptor(), line->wait_events(), 0};
    if (poll(watched, 2, limit_ms) == 0) return false;
    if (watched[0].revents != 0) terminal_readable_ = true;
    if (line) line->note_poll_events(watched[1].revents);
    return true;
}

// A byte just sent is usually answered within the draw interval (a paced transfer's next
// reply). A change made less than the interval after the last drawing then waits for the
// rest of it, and when the answer comes meanwhile it is drawn with the next changes: a
// paced byte does not cost a drawing of its own. Any other wait draws first.
void TerminalHost::wait_for_input(SerialLine* line, int max_ms) {
    end_if_signalled();
    take_terminal_input();
    if (decoder_.key_count() > keys_seen_) return;  // typed since the program last looked
    if (line && line->take_sent()) {
        int hold_ms = std::min(renderer_.ms_until_due(pacing_clock_us()), wait_limit_ms(max_ms));
        if (hold_ms > 0 && poll_input(line, hold_ms)) return;
        max_ms = std::max(0, max_ms - hold_ms);
    }
    renderer_.draw_if_changed(pacing_clock_us());
    poll_input(line, wait_limit_ms(max_ms));
}

// Not while a drawing is due, or a key was typed that the program has not looked at: those
// would wait for the read.
long TerminalHost::wait_for_answer(SerialLine& line, uint8_t* data, size_t size) {
    end_if_signalled();
    take_terminal_input();
    if (decoder_.key_count() > keys_seen_ || renderer_.ms_until_due(pacing_clock_us()) <= 0) {
        return -1;
    }
    return read_answer_within(line, data, size, wait_limit_ms(idle_wait_ms));
}

void TerminalHost::wait_for_room(SerialLine& line, int max_ms) {
    end_if_signalled();
    renderer_.draw_if_changed(pacing_clock_us());
    MachineHost::wait_for_room(line, max_ms);
}

void TerminalHost::screen_changed() {
    renderer_.draw_if_due(pacing_clock_us());
}

void TerminalHost::sleep_us(uint64_t us) {
    renderer_.draw_if_changed(pacing_clock_us());
    sleep_through_signals(us, [this] { end_if_signalled(); });
}

void TerminalHost::bell() {
    beep();
}

void TerminalHost::tone(int, int) {
    beep();
}

}  // namespace peltra
