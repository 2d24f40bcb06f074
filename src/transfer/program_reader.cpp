#include "transfer/program_reader.h"

#include <string>

#include "link/control_bytes.h"
#include "platform/base/cp437.h"

namespace peltra {

const char* const no_clause_text = "no BTN, MASK or SECTOR clause: is it a button program?";

namespace {

constexpr int end = -1;             // read_char's end of the file
constexpr size_t longest_tail = 5;  // "ECTOR"
// The device takes at most 30 bytes of a line at once, then prompts '-' for more.
constexpr unsigned device_line_part = 30;
constexpr size_t longest_mask = 5;

bool is_digit(int c) {
    return c >= '0' && c <= '9';
}

bool is_letter(int c, char capital) {
    return c == capital || c == capital + 0x20;
}

// A byte below the space (or DEL) that the device would take as a control byte: an ESC
// starts one of its commands. Line ends are the file's own.
bool is_control(int c, bool line_ends_allowed) {
    if (c == lf || c == cr) return !line_ends_allowed;
    return c < 0x20 || c == 0x7F;
}

// Text of the file as a message quotes it: line ends, quotes and backslashes escaped, the
// rest as visible_text shows it.
std::string shown(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
    }
    return visible_text(out);
}

std::string quoted(std::string_view text) {
    return "\"" + shown(text) + "\"";
}

void keep(std::string& text, int c) {
    if (text.size() < kept_text_size) {
        text += static_cast<char>(c);
    } else if (text.size() == kept_text_size) {
        text += "...";
    }
}

struct Place {
    unsigned line = 0, column = 0;
};

// One SECTOR line's parts after the number's first digit. Each part ends at its own
// character; the text between the parts (names, spaces) is skipped.
struct SectorPart {
    enum Kind { send_up_to, skip_through, send } kind;
    uint8_t character;
    const char* what;  // for the messages
};
// clang-format off
constexpr SectorPart sector_parts[] = {
    {SectorPart::send_up_to, ' ', "the space after its number"},
    {SectorPart::send, '=', ""},
    {SectorPart::skip_through, '(', "the '(' of its first value"},
    {SectorPart::send_up_to, ')', "the ')' of its first value"},
    {SectorPart::send, ',', ""},
    {SectorPart::skip_through, '(', "the '(' of its second value"},
    {SectorPart::send_up_to, ')', "the ')' of its second value"},
    {SectorPart::send, ',', ""},
    {SectorPart::skip_through, '=', "its '='"},
    {SectorPart::skip_through, ' ', "the space after its '='"},
};
// clang-format on

class ProgramReader {
  public:
    ProgramReader(TextFile* file, ProgramHandler& handler, FileCheck& check)
        : file_(file), handler_(handler), check_(check) {}

    bool run();

  private:
    enum class Match { yes, no, stopped };
    enum class Part { done, file_ended, stopped };

    int next() {
        int c = read_char(file_);
        position_.advance(c);
        return c;
    }
    Place here() const { return {position_.line(), position_.column()}; }
    void note(Place at, Severity severity, std::string text) {
        check_.add(at.line, at.column, severity, std::move(text));
    }
    bool emit(ProgramEvent event, uint8_t byte = 0, std::string_view text = {}) {
        return handler_.take(ProgramStep{event, byte, clause_.line, text, mask_});
    }

    bool outside_character(int c);
    Match match_keyword(int first, const char* tail);
    bool send_typed(int first, const std::string& typed, Place at);
    bool button_header();
    bool block_character(int c);
    bool content(int c);
    bool line_end();
    bool mask_clause();
    bool mask_unreadable(Place at, std::string text);
    bool sector_clause();
    Part sector_part(const SectorPart& part);
    bool sector_byte(int c);
    void sector_off_its_line(const char* what);

    TextFile* file_;
    ProgramHandler& handler_;
    FileCheck& check_;
    TextPosition position_;
    Place clause_;  // where the clause being read begins
    bool clause_seen_ = false;
    bool in_block_ = false;
    std::string number_;  // of the button or sector being read, as far as kept
    unsigned line_length_ = 0;
    std::string mask_;                   // of the latest readable MASK clause
    unsigned unreadable_mask_line_ = 0;  // of the latest MASK clause, when it cannot be read
    bool sector_warned_ = false;
};

bool ProgramReader::run() {
    for (int c = next(); c != end; c = next()) {
        if (!(in_block_ ? block_character(c) : outside_character(c))) return false;
    }
    if (in_block_) {
        note(clause_, Severity::warning,
             "the block of button " + number_ +
                 " is still open at the end of the file: without the empty line that ends "
                 "it, the device does not store it");
    }
    if (!clause_seen_) {
        note({1, 1}, Severity::error, no_clause_text);
    }
    return true;
}

// Outside a block only the three keywords count; every other character is skipped.
bool ProgramReader::outside_character(int c) {
    if (!emit(ProgramEvent::outside, static_cast<uint8_t>(c))) return false;
    clause_ = here();
    const char* tail = is_letter(c, 'B')   ? "TN"
                       : is_letter(c, 'M') ? "ASK"
                       : is_letter(c, 'S') ? "ECTOR"
                                           : nullptr;
    if (tail == nullptr) return true;
    Match match = match_keyword(c, tail);
    if (match != Match::yes) return match == Match::no;
    clause_seen_ = true;
    if (tail[0] == 'T') return button_header();
    if (tail[0] == 'A') return mask_clause();
    return sector_clause();
}

// A match that fails on a character that is not the next letter sends every character it
// read, that one included; one that fails at the space, or at the end of the file after
// all its letters, sends nothing. The characters read are not looked at again.
ProgramReader::Match ProgramReader::match_keyword(int first, const char* tail) {
    std::string read;
    Place at;
    for (const char* letter = tail; *letter != '\0' && read.size() < longest_tail; ++letter) {
        int c = next();
        if (read.empty()) at = here();
        if (c == end) break;
        read += static_cast<char>(c);
        if (!is_letter(c, *letter)) break;
        if (letter[1] == '\0') return next() == ' ' ? Match::yes : Match::no;
    }
    if (read.empty()) return Match::no;
    return send_typed(first, read, at) ? Match::no : Match::stopped;
}

bool ProgramReader::send_typed(int first, const std::string& typed, Place at) {
    std::string keyword = first == 'B' || first == 'b'   ? "BTN "
                          : first == 'M' || first == 'm' ? "MASK "
                                                         : "SECTOR ";
    note(at, Severity::warning,
         quoted(typed) + " is sent to the device as typed text: " +
             quoted(std::string(1, static_cast<char>(first))) + " here does not begin " +
             quoted(keyword));
    for (char c : typed) {
        if (is_control(static_cast<unsigned char>(c), true)) {
            note(at, Severity::error,
                 "the control character " + quoted(std::string(1, c)) +
                     " would be sent to the device as typed text");
        }
    }
    for (char c : typed) {
        if (!handler_.take(
                ProgramStep{ProgramEvent::typed, static_cast<uint8_t>(c), at.line, {}, mask_})) {
            return false;
        }
    }
    return true;
}

// "BTN " read: ESC 'B', the number up to the ':', '=' for the ':'; the block begins.
bool ProgramReader::button_header() {
    if (!emit(ProgramEvent::button_begin)) return false;
    number_.clear();
    Place first_not_digit;
    for (int c = next(); c != ':'; c = next()) {
        if (c == end) {
            note(clause_, Severity::error,
                 "a BTN header without its ':' before the end of the file");
            return true;
        }
        if (!is_digit(c) && first_not_digit.line == 0) first_not_digit = here();
        keep(number_, c);
        if (!emit(ProgramEvent::button_number, static_cast<uint8_t>(c))) return false;
    }
    if (number_.empty()) {
        note(here(), Severity::error, "a BTN header without a button number");
    } else if (first_not_digit.line != 0) {
        note(first_not_digit, Severity::error,
             "the button number " + quoted(number_) + " is not digits");
    }
    in_block_ = true;
    line_length_ = 0;
    return emit(ProgramEvent::button_open, 0, number_);
}

bool ProgramReader::block_character(int c) {
    return c == lf ? line_end() : content(c);
}

bool ProgramReader::content(int c) {
    if (is_control(c, false)) {
        note(here(), Severity::error,
             "the control character " + quoted(std::string(1, static_cast<char>(c))) +
                 " in the block of button " + number_ + " would be sent to the device");
    }
    if (++line_length_ == device_line_part + 1) {
        note(here(), Severity::warning,
             "a line of button " + number_ +
                 " longer than 30 characters: the device takes it in parts of 30");
    }
    return emit(ProgramEvent::content, static_cast<uint8_t>(c));
}

// A line end, then the next line's first character: a LF there is the empty line that
// ends the block.
bool ProgramReader::line_end() {
    if (!emit(ProgramEvent::line_end)) return false;
    line_length_ = 0;
    int c = next();
    if (c == lf) {
        in_block_ = false;
        return emit(ProgramEvent::block_end, 0, number_);
    }
    return c == end || content(c);
}

// "MASK " read: the text up to the ':' becomes the mask of the SECTOR clauses after it.
// Nothing is sent.
bool ProgramReader::mask_clause() {
    int c = next();
    if (c == end) return mask_unreadable(clause_, "a MASK clause without its text");
    // The first character of a text that does not begin with a digit is dropped; the rest
    // is read as ordinary text.
    if (!is_digit(c))
        return mask_unreadable(here(), "a MASK text that does not begin with a digit");
    std::string text;
    size_t length = 0;
    for (; c != ':'; c = next(), ++length) {
        if (c == end)
            return mask_unreadable(clause_,
                                   "a MASK clause without its ':' before the end of the file");
        if (c == lf) return mask_unreadable(here(), "a MASK text without its ':' on its line");
        keep(text, c);
    }
    if (length > longest_mask) {
        return mask_unreadable(clause_, "the MASK text " + quoted(text) +
                                            " is longer than the 5 characters the device takes");
    }
    mask_ = text;
    unreadable_mask_line_ = 0;
    return emit(ProgramEvent::mask, 0, mask_);
}

// Every SECTOR clause after it, up to the next readable MASK, would be filed under the mask
// before it: that is an error too, named at each one.
bool ProgramReader::mask_unreadable(Place at, std::string text) {
    note(at, Severity::error, text + ": the MASK cannot be read");
    unreadable_mask_line_ = clause_.line;
    return true;
}

// "SECTOR " read: ESC 'S' mask ',' number '=' first ',' second ',' text, and the CR that
// stores it at the end of the line. A file that ends before the text leaves the command
// incomplete: nothing more is sent.
bool ProgramReader::sector_clause() {
    int first_digit = next();
    if (!is_digit(first_digit)) {
        note(first_digit == end ? clause_ : here(), Severity::warning,
             "a SECTOR clause without a number that begins with a digit: not sent");
        return true;
    }
    if (unreadable_mask_line_ != 0) {
        note(clause_, Severity::error,
             "this SECTOR comes under the MASK of line " + std::to_string(unreadable_mask_line_) +
                 ", which cannot be read: it would be filed under the mask before it");
    }
    sector_warned_ = false;
    number_.assign(1, static_cast<char>(first_digit));
    if (!emit(ProgramEvent::sector_begin)) return false;
    for (char m : mask_) {
        if (!sector_byte(static_cast<unsigned char>(m))) return false;
    }
    if (!sector_byte(',') || !sector_byte(first_digit)) return false;
    for (const SectorPart& part : sector_parts) {
        Part ended = sector_part(part);
        if (ended == Part::stopped) return false;
        if (ended == Part::file_ended) {
            note(clause_, Severity::warning,
                 "SECTOR " + number_ + " is cut short by the end of the file before " + part.what +
                     ": the device does not store it");
            return true;
        }
    }
    // The sector's text, up to the LF; a last line without one still defines the sector.
    for (int c = next(); c != lf && c != end; c = next()) {
        if (!sector_byte(c)) return false;
    }
    return emit(ProgramEvent::sector_end, 0, number_);
}

ProgramReader::Part ProgramReader::sector_part(const SectorPart& part) {
    if (part.kind == SectorPart::send) {
        return sector_byte(part.character) ? Part::done : Part::stopped;
    }
    bool sent = part.kind == SectorPart::send_up_to;
    for (int c = next(); c != part.character; c = next()) {
        if (c == end) return Part::file_ended;
        if (c == lf) sector_off_its_line(part.what);
        if (sent && part.character == ' ') keep(number_, c);
        if (sent && !sector_byte(c)) return Part::stopped;
    }
    return Part::done;
}

bool ProgramReader::sector_byte(int c) {
    if (is_control(c, true) || c == cr) {
        note(here(), Severity::error,
             "the control character " + quoted(std::string(1, static_cast<char>(c))) +
                 " in SECTOR " + number_ + " would be sent to the device");
    }
    return emit(ProgramEvent::sector_byte, static_cast<uint8_t>(c));
}

// The download looks for a part past the line end and takes what it finds on the next
// lines; once for each clause.
void ProgramReader::sector_off_its_line(const char* what) {
    if (sector_warned_) return;
    sector_warned_ = true;
    note(clause_, Severity::warning,
         "SECTOR " + number_ + " is missing " + what +
             " on its line: the download takes it from the lines after it");
}

}  // namespace

bool read_button_program(TextFile* file, ProgramHandler& handler, FileCheck& check) {
    return ProgramReader(file, handler, check).run();
}

}  // namespace peltra
