/*
 * Runs the program's code with nobody at the keyboard. The signal handler only records what
 * arrived, and ordinary code acts on that record later. poll_key, wait_for_input and
 * wait_for_answer each start with tick, which ends the program on a second signal before it runs
 * the caller's function.
 */
#include "platform/hosts/command_host.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/files/text_file.h"
#include "platform/hosts/terminal_session.h"
#include "platform/keys/keyboard.h"
#include "platform/serial/serial.h"

namespace peltra {

namespace {

constexpr int handled_signals[] = {SIGINT, SIGTERM, SIGHUP};
// A progress line is redrawn up to ten times a second, so a wait lasts no longer.
constexpr int longest_wait_ms = 100;

volatile sig_atomic_t first_signal = 0;
volatile sig_atomic_t signal_count = 0;

// The count stops at 2, all that end_if_signalled_twice needs, so it cannot overflow however many
// signals come.
void on_signal(int signal_number) {
    if (first_signal == 0) first_signal = signal_number;
    if (signal_count < 2) signal_count = signal_count + 1;
}

}  // namespace

void forget_command_signals() {
    first_signal = 0;
    signal_count = 0;
}

void CommandHost::start() {
    struct sigaction action {};
    // With other signals blocked while on_signal runs, a second handled signal cannot cut in
    // between its tests and its stores.
    sigfillset(&action.sa_mask);
    action.sa_handler = on_signal;
    for (int signal_number : handled_signals)
        sigaction(signal_number, &action, nullptr);
}

int CommandHost::signal_received() const {
    return first_signal;
}

void CommandHost::end_if_signalled_twice() {
    if (signal_count < 2) return;
    close_all_text_files();
    close_all_ports();
    end_by_signal(first_signal);
}

void CommandHost::tick() {
    end_if_signalled_twice();
    if (tick_) tick_(monotonic_us());
}

bool CommandHost::poll_key(BiosKey& key) {
    tick();
    // One F10 per host, not per signal: keys_pending tests the same two values, so it answers
    // false once the key is taken.
    if (first_signal == 0 || abort_key_given_) return false;
    abort_key_given_ = true;
    key = extended_key(scan::f10);
    return true;
}

bool CommandHost::keys_pending() {
    return first_signal != 0 && !abort_key_given_;
}

// Blocks on the line alone; a signal ends the wait early (the handlers do not restart it).
void CommandHost::wait_for_input(SerialLine* line, int max_ms) {
    tick();
    // poll skips an entry whose descriptor is -1, so without a line this is a plain timed wait.
    pollfd watched{-1, POLLIN, 0};
    if (line) watched = {line->wait_descriptor(), line->wait_events(), 0};
    int limit_ms = wait_within_second_ms(max_ms < longest_wait_ms ? max_ms : longest_wait_ms);
    if (poll(&watched, 1, limit_ms) > 0 && line) line->note_poll_events(watched.revents);
}

long CommandHost::wait_for_answer(SerialLine& line, uint8_t* data, size_t size) {
    tick();
    return read_answer_within(line, data, size, wait_within_second_ms(longest_wait_ms));
}

void CommandHost::sleep_us(uint64_t us) {
    sleep_through_signals(us, [this] { end_if_signalled_twice(); });
}

bool is_terminal(int descriptor) {
    return isatty(descriptor) == 1;
}

int terminal_columns(int descriptor) {
    winsize size{};
    // A terminal that reports no size has ws_col 0, which comes back just as a failed ioctl does.
    return ioctl(descriptor, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
}

}  // namespace peltra
