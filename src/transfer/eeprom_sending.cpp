#include "transfer/eeprom_sending.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "frame/port_io.h"
#include "frame/program_state.h"
#include "link/control_bytes.h"
#include "link/link_pacing.h"
#include "link/transfer_frame.h"
#include "platform/console.h"
#include "platform/screen.h"

namespace peltra {

namespace {

constexpr int16_t load_limit = 3, byte_limit = 2, abort_limit = 30;

bool send_line_end(EepromDownload& download) {
    if (!paced_send(cr, byte_limit) || !paced_send(lf, byte_limit)) return false;
    if (download.bytes_loaded != download.bytes_expected) {
        download.bytes_loaded += record_data_bytes;
        show_bytes_loaded(download.bytes_loaded);
    }
    return true;
}

// Sends the characters from c up to the next LF (or the end of the file) back to back,
// the last one lowered by one so that the record's checksum fails, then CR LF. When c is
// itself a LF, the line it ends is complete: it goes out as CR LF and the next line is
// the one spoiled, so that the abort always ends on a record the device rejects.
void send_spoiled_line(FileCharacters& file, int c) {
    if (c == lf) {
        send_byte(cr);
        send_byte(lf);
        c = file.next();
    }
    int held = end_of_file;
    for (; c != lf && c != end_of_file; c = file.next()) {
        if (held != end_of_file) send_byte(static_cast<uint8_t>(held));
        held = c;
    }
    if (held != end_of_file) send_byte(static_cast<uint8_t>(held - 1));
    send_byte(cr);
    send_byte(lf);
}

// The device ends the load with "Ok" once it has rejected the spoiled record; until then
// each of its replies lets one more file character go, the reply that is the 'k' too.
// The last reply before this is the load command's LF, so at least one wait is made.
bool abort_load(FileCharacters& file, int c) {
    blank_cells(23, 0, 2 * screen_columns);
    write_at(23, 0, "EEPROM Download Aborted by User");
    send_spoiled_line(file, c);
    ReplyAwait ok(abort_limit);
    int16_t reply;
    do {
        reply = ok.next();
        if (reply == 0) return false;
        int next = file.next();
        if (next != end_of_file) send_byte(static_cast<uint8_t>(next));
    } while (reply != 'k');
    return true;
}

}  // namespace

// Every ':' starts a record, and every record but the end record carries 32 data bytes.
// A file without any ':' expects nothing (rather than a count run below zero).
uint64_t count_expected_bytes() {
    uint64_t colons = 0;
    FileCharacters file;
    for (int c = file.next(); c != end_of_file; c = file.next()) {
        if (c == ':') ++colons;
    }
    rewind_file(current_file);
    return colons == 0 ? 0 : (colons - 1) * record_data_bytes;
}

// The device's handshake answers are not shown.
bool send_load_command() {
    screen_echo_off = true;
    send_byte(esc);
    send_byte('I');
    if (wait_reply(load_limit) == 0) return false;
    send_byte(cr);
    if (!await_reply(lf, load_limit) || !await_reply(lf, load_limit)) return false;
    screen_echo_off = false;
    return true;
}

TransferEnd send_eeprom_file(EepromDownload& download) {
    for (;;) {
        int c = download.file.next();
        if (abort_key_pressed()) {
            return abort_load(download.file, c) ? TransferEnd::aborted : TransferEnd::timed_out;
        }
        if (c == end_of_file) return TransferEnd::complete;
        bool answered =
            c == lf ? send_line_end(download) : paced_send(static_cast<uint8_t>(c), byte_limit);
        if (!answered) return TransferEnd::timed_out;
    }
}

// The field before the '/' was made for five digits. Longer counts (files of more than
// 3124 records) grow leftwards into the blanked cells, still ending at column 7; from
// nine digits on they start at column 0.
void show_bytes_loaded(uint64_t count) {
    blank_cells(24, 0, 7);
    int digits = std::snprintf(nullptr, 0, "%" PRIu64, count);
    write_at(24, std::max(0, 8 - digits), "%" PRIu64, count);
}

}  // namespace peltra
