#include "transfer/eeprom_dump.h"

#include "frame/port_io.h"
#include "frame/program_state.h"
#include "link/control_bytes.h"
#include "link/link_pacing.h"
#include "platform/screen/console.h"
#include "platform/screen/windows.h"
#include "transfer/hex_record.h"
#include "transfer/upload_file.h"

namespace peltra {

namespace {

constexpr int16_t reply_limit = 3;  // seconds for each reply of the dump
constexpr int header_lines = 4;     // the lines the device sends before it waits for a space
constexpr unsigned shown_record_chars = 6;  // length and load address after the ':'
constexpr unsigned stop_pause = 1000;
constexpr uint8_t end_of_file_mark = 0x1A;
// A line longer than any record can be is bad whatever follows: the rest of it is not kept
// for the check, so a line that never ends costs no memory.
// The longest dump: the EEPROM as 1024 records of 32 bytes and the end record, each line
// ':', 37 bytes in hex digits, CR LF.
constexpr uint64_t longest_dump_replies = (eeprom_size / 32 + 1) * (1 + 2 * 37 + 2);

void take_line_char(DumpProgress& progress, int16_t reply) {
    if (progress.line.size() <= longest_record_chars) progress.line += static_cast<char>(reply);
}

// ESC 'E', CR, the four header lines, then the space that starts the records.
bool request_dump() {
    program.screen_echo_off = true;
    send_byte(esc);
    send_byte('E');
    if (wait_reply(reply_limit) == 0) return false;
    send_byte(cr);
    ReplyAwait header(reply_limit);
    for (int line_feeds = 0; line_feeds < header_lines;) {
        int16_t reply = header.next();
        if (reply == 0) return false;
        if (reply == lf) ++line_feeds;
    }
    send_byte(' ');
    program.capture_on = true;
    return true;
}

// Every line is checked as it ends, so that a damaged dump is never taken for a whole one.
void end_line(DumpProgress& progress) {
    if (progress.line.empty()) return;
    HexRecord record = read_hex_record(progress.line);
    progress.line.clear();
    if (record.type != HexRecordType::data) {
        ++progress.bad_records;
        return;
    }
    progress.bytes_written += static_cast<unsigned>(record.data.size());
    write_at(24, 19, "%u", progress.bytes_written);
}

// A reply of the dump; 0 after a time-out (handled), or once the dump has run past any a
// device can send.
int16_t dump_reply(DumpProgress& progress) {
    if (++progress.received > longest_dump_replies) {
        progress.overlong = true;
        end_as_timed_out();
        return 0;
    }
    return wait_reply(reply_limit);
}

enum class RecordStart { data, end_record, timed_out };

// A record starts: its ':' and the next six characters are shown, the rest is not. A
// length field starting with '0' marks the end record.
RecordStart start_record(DumpProgress& progress) {
    progress.record_chars = 0;
    program.screen_echo_off = false;
    write_window_char(':', 15, -1);
    int16_t length_start = dump_reply(progress);
    if (length_start == 0) return RecordStart::timed_out;
    store_reply(length_start);
    take_line_char(progress, length_start);
    return length_start == '0' ? RecordStart::end_record : RecordStart::data;
}

// After the sixth character of a record the window gets a new line and echo stops.
void count_record_char(DumpProgress& progress) {
    if (progress.record_chars == shown_record_chars) return;
    if (++progress.record_chars < shown_record_chars) return;
    write_window_bytes("\r\n");
    program.screen_echo_off = true;
}

bool enough(const DumpProgress& progress) {
    return progress.enough_bytes != 0 && progress.bytes_written >= progress.enough_bytes;
}

// The end record is stored and shown whole, and ends the dump even when it is no good.
TransferEnd receive_end_record(DumpProgress& progress) {
    if (!store_until_line_feed(reply_limit, false, &progress.line)) return TransferEnd::timed_out;
    if (read_hex_record(progress.line).type != HexRecordType::end) ++progress.bad_records;
    progress.line.clear();
    return TransferEnd::complete;
}

// CR bytes are left out of the file, whose line ends text mode makes of the LF.
TransferEnd receive_dump(DumpProgress& progress) {
    for (;;) {
        if (abort_key_pressed() || enough(progress)) return TransferEnd::aborted;
        int16_t reply = dump_reply(progress);
        if (reply == 0) return TransferEnd::timed_out;
        if (reply != cr) store_reply(reply);
        if (reply == cr || reply == lf) {
            end_line(progress);
        } else {
            take_line_char(progress, reply);
        }
        if (reply == ':') {
            RecordStart start = start_record(progress);
            if (start == RecordStart::timed_out) return TransferEnd::timed_out;
            if (start == RecordStart::end_record) return receive_end_record(progress);
        }
        count_record_char(progress);
    }
}

}  // namespace

TransferEnd upload_dump(DumpProgress& progress) {
    if (!request_dump()) return TransferEnd::timed_out;
    TransferEnd end = receive_dump(progress);
    switch (end) {
        case TransferEnd::complete:
            store_reply(end_of_file_mark);
            program.capture_on = false;
            progress.written = progress.bad_records == 0
                                   ? close_upload_file()
                                   : close_unfinished_upload_file(progress.part_kept);
            break;
        case TransferEnd::aborted:
            // The file is closed at once with what it had received; then spaces until the
            // device falls silent.
            progress.written = close_unfinished_upload_file(progress.part_kept);
            program.capture_on = false;
            progress.fell_silent = stop_sequence(stop_pause);
            break;
        case TransferEnd::timed_out:
        case TransferEnd::refused:  // an upload sends nothing the device could refuse
            program.capture_on = false;
            break;
    }
    return end;
}

}  // namespace peltra
