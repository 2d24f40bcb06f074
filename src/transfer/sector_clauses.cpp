#include <cstring>

#include "frame/port_io.h"
#include "link/control_bytes.h"
#include "link/link_pacing.h"
#include "transfer/button_program.h"

namespace peltra {

namespace {

constexpr int16_t field_limit = 2;

enum class PartEnd { done, file_ended, timed_out, unreadable };

// The parts of a SECTOR line after the number's first digit. Each part ends at its own
// character; the text between the parts (names, spaces) is skipped.
struct SectorPart {
    enum Kind { send_up_to, skip_through, send, send_line_rest } kind;
    uint8_t character;
};
// clang-format off
constexpr SectorPart sector_parts[] = {
    {SectorPart::send_up_to, ' '},     // the rest of the number; the space is dropped
    {SectorPart::send, '='},
    {SectorPart::skip_through, '('},
    {SectorPart::send_up_to, ')'},     // the first value
    {SectorPart::send, ','},
    {SectorPart::skip_through, '('},
    {SectorPart::send_up_to, ')'},     // the second value
    {SectorPart::send, ','},
    {SectorPart::skip_through, '='},
    {SectorPart::skip_through, ' '},   // any text after the '='
    {SectorPart::send_line_rest, lf},  // the sector's text
};
// clang-format on

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

PartEnd paced(uint8_t byte) {
    return paced_send(byte, field_limit) ? PartEnd::done : PartEnd::timed_out;
}

// Sends the characters before stop, each paced; stop itself is dropped.
PartEnd send_up_to(FileCharacters& file, uint8_t stop) {
    for (int c = file.next(); c != stop; c = file.next()) {
        if (c == end_of_file) return PartEnd::file_ended;
        if (!paced_send(static_cast<uint8_t>(c), field_limit)) return PartEnd::timed_out;
    }
    return PartEnd::done;
}

PartEnd skip_through(FileCharacters& file, uint8_t stop) {
    for (int c = file.next(); c != stop; c = file.next()) {
        if (c == end_of_file) return PartEnd::file_ended;
    }
    return PartEnd::done;
}

PartEnd run_part(FileCharacters& file, SectorPart part) {
    switch (part.kind) {
        case SectorPart::send_up_to:
            return send_up_to(file, part.character);
        case SectorPart::skip_through:
            return skip_through(file, part.character);
        case SectorPart::send:
            return paced(part.character);
        case SectorPart::send_line_rest: {
            // A file whose last line is a SECTOR line without its line end still defines
            // the sector: the end of the file ends the text as the LF would.
            PartEnd end = send_up_to(file, part.character);
            return end == PartEnd::file_ended ? PartEnd::done : end;
        }
    }
    return PartEnd::done;
}

PartEnd send_mask_and_number(const char* mask_text, uint8_t first_digit) {
    for (const char* m = mask_text; *m != '\0'; ++m) {
        if (paced(static_cast<uint8_t>(*m)) == PartEnd::timed_out) return PartEnd::timed_out;
    }
    if (paced(',') == PartEnd::timed_out) return PartEnd::timed_out;
    return paced(first_digit);
}

// A file that ends before the sector's text leaves the command incomplete: nothing more
// is sent.
PartEnd send_sector_parts(FileCharacters& file) {
    for (const SectorPart& part : sector_parts) {
        PartEnd end = run_part(file, part);
        if (end != PartEnd::done) return end;
    }
    return PartEnd::done;
}

// The text of a MASK clause, up to the ':'. Unreadable when it does not begin with a digit
// (only that character is read), when a line end comes first (read up to it), or when it
// is longer than mask_text_size (read up to the ':').
PartEnd read_mask_text(FileCharacters& file, char (&text)[mask_text_size + 1]) {
    int c = file.next();
    if (!is_digit(c)) return c == end_of_file ? PartEnd::file_ended : PartEnd::unreadable;
    size_t length = 0;
    for (; c != ':'; c = file.next()) {
        if (c == end_of_file) return PartEnd::file_ended;
        if (c == lf) return PartEnd::unreadable;
        if (length < mask_text_size) text[length] = static_cast<char>(c);
        ++length;
    }
    if (length > mask_text_size) return PartEnd::unreadable;
    text[length] = '\0';
    return PartEnd::done;
}

// A SECTOR clause under an unreadable mask: the rest of its line is read and not sent.
void skip_sector_clause(TextDownload& download) {
    ++download.skipped_clauses;
    skip_through(download.file, lf);
}

}  // namespace

void read_mask_clause(TextDownload& download) {
    char text[mask_text_size + 1];
    PartEnd end = read_mask_text(download.file, text);
    if (end == PartEnd::file_ended) return;
    download.mask_unreadable = end == PartEnd::unreadable;
    if (download.mask_unreadable) {
        ++download.skipped_clauses;
    } else {
        std::memcpy(download.mask_text, text, sizeof text);
    }
}

DownloadStep send_sector_command(TextDownload& download) {
    int first_digit = download.file.next();
    if (!is_digit(first_digit)) return DownloadStep::go_on;
    if (download.mask_unreadable) {
        skip_sector_clause(download);
        return DownloadStep::go_on;
    }
    send_byte(esc);
    send_byte('S');
    if (wait_reply(field_limit) == 0) return DownloadStep::timed_out;
    PartEnd end = send_mask_and_number(download.mask_text, static_cast<uint8_t>(first_digit));
    if (end == PartEnd::done) end = send_sector_parts(download.file);
    if (end == PartEnd::timed_out) return DownloadStep::timed_out;
    if (end == PartEnd::file_ended) return DownloadStep::go_on;
    return store_definition() ? DownloadStep::go_on : DownloadStep::timed_out;
}

}  // namespace peltra
