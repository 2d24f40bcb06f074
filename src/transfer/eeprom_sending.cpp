#include "transfer/eeprom_sending.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <optional>

#include "files/file_prompts.h"
#include "frame/port_io.h"
#include "frame/program_state.h"
#include "link/control_bytes.h"
#include "link/link_pacing.h"
#include "link/transfer_frame.h"
#include "platform/files/text_file.h"
#include "platform/screen/console.h"
#include "platform/screen/screen.h"
#include "transfer/file_characters.h"

namespace peltra {

namespace {

constexpr int16_t load_limit = 3, byte_limit = 2, abort_limit = 30;

int current_file_character() {
    return read_char(program.current_file.get());
}

// How a character's exchange went: nothing when its echo came and the load goes on.
using Verdict = std::optional<TransferEnd>;

// The rest of the device's answer from first on: its error line, or nothing but "Ok".
TransferEnd refused(EepromDownload& download, int16_t first, unsigned line) {
    download.refusal.line = line;
    return take_refusal(first, download.refusal.said) ? TransferEnd::refused
                                                      : TransferEnd::timed_out;
}

Verdict send_echoed(EepromDownload& download, const ImageText& text, uint8_t byte) {
    send_byte(byte);
    int16_t reply = wait_reply(byte_limit);
    if (reply == 0) return TransferEnd::timed_out;
    if (static_cast<uint8_t>(reply) == byte) return std::nullopt;
    return refused(download, reply, text.refused_line());
}

// After the end record the device closes the load with "Ok", or refuses that record.
TransferEnd await_load_ok(EepromDownload& download, const ImageText& text) {
    int16_t first = wait_reply(load_limit);
    if (first == 0) return TransferEnd::timed_out;
    TransferEnd end = refused(download, first, text.record().line);
    if (end != TransferEnd::refused || !download.refusal.said.empty()) return end;
    return TransferEnd::complete;
}

Verdict send_line_end(EepromDownload& download, const ImageText& text) {
    for (uint8_t byte : {cr, lf}) {
        if (Verdict verdict = send_echoed(download, text, byte)) return verdict;
    }
    if (text.record().end) return await_load_ok(download, text);
    download.bytes_loaded += text.record().data.size();
    show_bytes_loaded(download.bytes_loaded);
    return std::nullopt;
}

// Sends the characters from c up to the next LF (or the end) back to back, the last one
// lowered by one so that the record's checksum fails, then CR LF. When c is itself a LF,
// the line it ends is complete: it goes out as CR LF and the next line is the one spoiled,
// so that the abort always ends on a record the device rejects.
void send_spoiled_line(ImageText& text, int c) {
    if (c == lf) {
        send_byte(cr);
        send_byte(lf);
        c = text.next();
    }
    int held = end_of_file;
    for (; c != lf && c != end_of_file; c = text.next()) {
        if (held != end_of_file) send_byte(static_cast<uint8_t>(held));
        held = c;
    }
    if (held != end_of_file) send_byte(static_cast<uint8_t>(held - 1));
    send_byte(cr);
    send_byte(lf);
}

// The device ends the load with "Ok" once it has rejected the spoiled record; until then
// each of its replies lets one more character go, the reply that is the 'k' too. The last
// reply before this is the load command's LF, so at least one wait is made.
bool abort_load(ImageText& text, int c) {
    blank_cells(23, 0, 2 * screen_columns);
    write_at(23, 0, "EEPROM Download Aborted by User");
    send_spoiled_line(text, c);
    ReplyAwait ok(abort_limit);
    int16_t reply;
    do {
        reply = ok.next();
        if (reply == 0) return false;
        int next = text.next();
        if (next != end_of_file) send_byte(static_cast<uint8_t>(next));
    } while (reply != 'k');
    return true;
}

}  // namespace

ImageSummary check_image_file(FileCheck& check, HeldImage& image,
                              const std::function<void(const ImageRecord&)>& each_record) {
    EepromImageReader reader(current_file_character, check);
    ImageRecord record;
    while (reader.next(record)) {
        image.take(record);
        if (each_record) each_record(record);
    }
    reader.read_to_end();
    rewind_file(program.current_file.get());
    return reader.summary();
}

// The cause, when the row holds it beside the file's name; else what any bad line is.
std::string image_refusal_words(HeldImage& image) {
    FileCheck check;
    image = HeldImage{};
    ImageSummary summary = check_image_file(check, image);
    if (file_read_failed(program.current_file.get())) return "Read Error in";
    if (summary.first_error == ImageError::none) return "";
    if (summary.first_error == ImageError::no_end_record) return "No End Record in";
    std::string in_line = " in Line " + std::to_string(summary.first_error_line) + " of";
    std::string words = summary.first_error_cause + in_line;
    return source_refusal_fits(words) ? words : "Bad Record" + in_line;
}

// The device's handshake answers are not shown.
bool send_load_command() {
    program.screen_echo_off = true;
    send_byte(esc);
    send_byte('I');
    if (wait_reply(load_limit) == 0) return false;
    send_byte(cr);
    if (!await_reply(lf, load_limit) || !await_reply(lf, load_limit)) return false;
    program.screen_echo_off = false;
    return true;
}

TransferEnd send_eeprom_image(EepromDownload& download, HeldImage& image) {
    ImageText text(image);
    for (;;) {
        int c = text.next();
        if (abort_key_pressed()) {
            return abort_load(text, c) ? TransferEnd::aborted : TransferEnd::timed_out;
        }
        if (c == end_of_file) return TransferEnd::complete;
        Verdict verdict = c == lf ? send_line_end(download, text)
                                  : send_echoed(download, text, static_cast<uint8_t>(c));
        if (verdict) return *verdict;
    }
}

// The field before the '/' was made for five digits, as many as the largest image needs.
void show_bytes_loaded(uint64_t count) {
    blank_cells(24, 0, 7);
    int digits = std::snprintf(nullptr, 0, "%" PRIu64, count);
    write_at(24, std::max(0, 8 - digits), "%" PRIu64, count);
}

}  // namespace peltra
