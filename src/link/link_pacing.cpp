#include "link/link_pacing.h"

#include <string>

#include "frame/default_directory.h"
#include "frame/frame.h"
#include "frame/port_io.h"
#include "frame/program_state.h"
#include "link/control_bytes.h"
#include "link/transfer_frame.h"
#include "platform/base/clock.h"
#include "platform/files/dos_names.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/console.h"
#include "platform/screen/screen.h"
#include "platform/serial/serial.h"

namespace peltra {

namespace {

constexpr int16_t wake_limit_seconds = 2;
constexpr int wake_line_feeds = 2;
constexpr uint8_t space = 0x20;

bool limit_passed(time_t start, double limit_seconds) {
    return seconds_between(current_time(), start) >= limit_seconds;
}

void wait_key_and_drop_it() {
    uint16_t code;
    wait_key_polling(code);
}

// F10 when it is the key waiting: taken. Any other key stays where it is.
bool f10_taken() {
    uint8_t character;
    uint16_t scan_code, code;
    if (!key_waiting(character, scan_code) || character != 0 || scan_code != scan::f10) {
        return false;
    }
    read_key(code);
    return true;
}

// What had come is kept; a file that was to replace an existing one does not, and the user
// is told where its part is.
void handle_time_out() {
    bool kept_beside;
    close_unfinished_current_file(kept_beside);
    if (!program.full_screen) return;
    blank_cells(23, 0, 80);
    blank_cells(24, 0, 80);
    write_at(23, 0, "Response Timeout - Operation Cancelled");
    if (kept_beside) write_fitted(23, 38, "  -  Part Kept in \"", program.selected_file_name, "\"");
    write_at(24, 18, "Press Any Key to Return to the OPTIONS Menu");
    hide_cursor();
    wait_key_and_drop_it();
    hide_port_window(program.active_port);
}

}  // namespace

bool greet_device() {
    program.screen_echo_off = true;
    send_byte(cr);
    send_byte(esc);
    send_byte(cr);
    time_t start = current_time();
    int line_feeds = 0;
    while (!limit_passed(start, wake_limit_seconds)) {
        if (poll_port() == lf && ++line_feeds == wake_line_feeds) {
            program.screen_echo_off = false;
            return true;
        }
    }
    return false;
}

// The answers that come while the message waits for its key are taken without echo.
bool wake_device() {
    if (greet_device()) return true;
    write_at(10, 18, "No Response Received from Corvane on COM%i", program.active_port);
    write_at(12, 18, "Press any Key to Return to the OPTIONS Menu");
    wait_key_and_drop_it();
    program.screen_echo_off = false;
    return false;
}

void end_as_timed_out() {
    handle_time_out();
}

int16_t wait_reply(int16_t limit_seconds) {
    int16_t reply = poll_port();
    if (reply != 0) return reply;
    time_t start = current_time();
    while (!limit_passed(start, limit_seconds)) {
        reply = poll_port();
        if (reply != 0) return reply;
    }
    handle_time_out();
    return 0;
}

bool paced_send(uint8_t byte, int16_t limit_seconds) {
    send_byte(byte);
    return wait_reply(limit_seconds) != 0;
}

int16_t ReplyAwait::next() {
    if (taken_ >= answer_reply_count && f10_taken()) {
        handle_time_out();
        return 0;
    }
    if (taken_ == await_reply_limit) {
        handle_time_out();
        return 0;
    }
    ++taken_;
    return wait_reply(limit_seconds_);
}

bool await_reply(uint8_t expected, int16_t limit_seconds) {
    ReplyAwait await(limit_seconds);
    for (;;) {
        int16_t reply = await.next();
        if (reply == 0) return false;
        if (static_cast<uint8_t>(reply) == expected) return true;
    }
}

bool stop_sequence(unsigned pause_count) {
    time_t start = current_time();
    for (;;) {
        send_byte(space);
        // Only a port that is not open refuses, and it holds nothing to discard.
        (void)flush_port_input(program.active_port);
        counting_pause(pause_count);
        if (bytes_waiting() == 0) return true;
        if (limit_passed(start, stop_sequence_limit_seconds)) return false;
    }
}

void show_file_path() {
    int row, column;
    get_cursor(row, column);
    // A name that starts with '/' is a full path already, as one with a drive was on DOS.
    std::string path = program.selected_file_name[0] == '/' ? "" : default_directory_string();
    // The directory is the system's UTF-8 and the typed name the screen's CP437: the name
    // joins the directory as the file system knows it, so the whole shows in one encoding.
    write_fitted(row, column, "", path + linux_name(program.selected_file_name), "");
}

}  // namespace peltra
