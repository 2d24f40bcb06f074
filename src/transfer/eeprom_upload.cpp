#include <cstdio>

#include "files/transfer_file.h"
#include "frame/frame.h"
#include "frame/port_io.h"
#include "frame/program_state.h"
#include "link/control_bytes.h"
#include "link/link_pacing.h"
#include "link/transfer_frame.h"
#include "platform/console.h"
#include "platform/screen.h"
#include "platform/windows.h"
#include "transfer/hand_over.h"
#include "transfer/transfers.h"
#include "transfer/upload_file.h"

namespace peltra {

namespace {

constexpr int16_t reply_limit = 3;  // seconds for each reply of the dump
constexpr int header_lines = 4;     // the lines the device sends before it waits for a space
constexpr unsigned record_bytes = 32;
constexpr unsigned shown_record_chars = 6;  // length and load address after the ':'
constexpr unsigned stop_pause = 1000;
constexpr uint8_t end_of_file_mark = 0x1A;

// The dump's progress: 32 data bytes for every record line the device has ended.
struct DumpProgress {
    unsigned bytes_written = 0;
    // Replies since the last ':', counted up to 6; none are shown before the first ':'.
    unsigned record_chars = shown_record_chars;
};

void show_status() {
    show_port_window();
    blank_cells(24, 0, screen_columns);
    show_transfer_status("UpLoading to : ");
    hide_cursor();
    write_at(24, 3, "Bytes Written : %u", 0u);
}

// ESC 'E', CR, the four header lines, then the space that starts the records.
bool request_dump() {
    screen_echo_off = true;
    send_byte(esc);
    send_byte('E');
    if (wait_reply(reply_limit) == 0) return false;
    send_byte(cr);
    for (int line_feeds = 0; line_feeds < header_lines;) {
        int16_t reply = wait_reply(reply_limit);
        if (reply == 0) return false;
        if (reply == lf) ++line_feeds;
    }
    send_byte(' ');
    capture_on = true;
    return true;
}

void count_record(DumpProgress& progress) {
    progress.bytes_written += record_bytes;
    write_at(24, 19, "%u", progress.bytes_written);
}

enum class RecordStart { data, end_record, timed_out };

// A record starts: its ':' and the next six characters are shown, the rest is not. A
// length field starting with '0' marks the end record.
RecordStart start_record(DumpProgress& progress) {
    progress.record_chars = 0;
    screen_echo_off = false;
    write_window_char(':', 15, -1);
    int16_t length_start = wait_reply(reply_limit);
    if (length_start == 0) return RecordStart::timed_out;
    store_reply(length_start);
    return length_start == '0' ? RecordStart::end_record : RecordStart::data;
}

// After the sixth character of a record the window gets a new line and echo stops.
void count_record_char(DumpProgress& progress) {
    if (progress.record_chars == shown_record_chars) return;
    if (++progress.record_chars < shown_record_chars) return;
    write_window_bytes("\r\n");
    screen_echo_off = true;
}

// Every CR counts a record and is left out of the file, whose line ends text mode makes of
// the LF. The end record is stored and shown whole.
TransferEnd receive_dump(DumpProgress& progress) {
    for (;;) {
        if (abort_key_pressed()) return TransferEnd::aborted;
        int16_t reply = wait_reply(reply_limit);
        if (reply == 0) return TransferEnd::timed_out;
        if (reply == cr) {
            count_record(progress);
        } else {
            store_reply(reply);
        }
        if (reply == ':') {
            RecordStart start = start_record(progress);
            if (start == RecordStart::timed_out) return TransferEnd::timed_out;
            if (start == RecordStart::end_record) {
                return store_until_line_feed(reply_limit, false) ? TransferEnd::complete
                                                                 : TransferEnd::timed_out;
            }
        }
        count_record_char(progress);
    }
}

void hand_over_to_terminal() {
    blank_cells(24, 0, screen_columns);
    set_cursor(24, 0);
    enter_terminal_after_transfer(true);
}

void finish_dump(const DumpProgress& progress) {
    store_reply(end_of_file_mark);
    capture_on = false;
    bool written = close_upload_file();
    char message[64];
    std::snprintf(message, sizeof message, "UpLoad Complete  -  %u  Bytes Written",
                  progress.bytes_written);
    show_upload_result(written, message);
    hand_over_to_terminal();
}

// The file is closed at once with what it had received; then spaces until the device
// falls silent.
void abort_dump() {
    bool written = close_upload_file();
    capture_on = false;
    stop_sequence(stop_pause);
    blank_cells(24, 0, screen_columns);
    show_upload_result(written, "EEPROM Upload Aborted by User");
    write_window_bytes("\r\n\n");
    screen_echo_off = false;
    hand_over_to_terminal();
}

}  // namespace

void upload_eeprom() {
    draw_title_bar();
    if (!wake_device()) return;
    show_transfer_title(22, 40, "UpLoad Corvane EEPROM Dump to a File");
    if (!choose_transfer_file("CVE", FileDirection::destination)) return;
    show_status();
    DumpProgress progress;
    if (!request_dump()) return;
    switch (receive_dump(progress)) {
        case TransferEnd::complete:
            finish_dump(progress);
            break;
        case TransferEnd::aborted:
            abort_dump();
            break;
        case TransferEnd::timed_out:
            capture_on = false;
            break;
    }
}

}  // namespace peltra
