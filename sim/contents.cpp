/*
 * Keeps the button texts and sectors held in a device's memory, checks them on the way in and
 * writes them out again as a text listing. Buttons are checked line by line in set_button.
 * Sectors, whether given as text or as a struct, pass through parse_sector_fields, so both meet
 * the same limits and end up in capitals. The sector list stays sorted by mask and then number,
 * which the replacement search and the listing's mask headings both depend on.
 */
#include "corvane/contents.h"

#include <algorithm>
#include <tuple>

namespace corvane {

namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

std::string capitals(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), to_capital);
    return out;
}

// Gives false so that a caller can return its result directly; error may be null when no reason is
// wanted.
bool fail(std::string* error, const char* text) {
    if (error) *error = text;
    return false;
}

// Cuts the field up to the separator off the front of rest; false when there is none.
bool take_field(std::string_view& rest, char separator, std::string_view& field) {
    size_t at = rest.find(separator);
    if (at == std::string_view::npos) return false;
    field = rest.substr(0, at);
    rest.remove_prefix(at + 1);
    return true;
}

// Nine digits at most keep the sum within 32 bits: 999999999 fits, so the limit is compared with a
// value that never wrapped. Leading zeros pass, "007" giving 7.
bool parse_number(std::string_view text, unsigned limit, unsigned& value) {
    if (text.empty() || text.size() > 9) return false;
    value = 0;
    for (char c : text) {
        if (!is_digit(c)) return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= limit;
}

bool sector_before(const Sector& a, const Sector& b) {
    return std::tie(a.mask, a.number) < std::tie(b.mask, b.number);
}

// The first line shares the line of the colon, and a blank line ends the block: button 5 with A
// and B gives "BTN 5:A", "B" and an empty line.
std::string button_block(int number, const ButtonLines& lines) {
    std::string out = "BTN " + std::to_string(number) + ":";
    for (const std::string& line : lines)
        out += line + "\r\n";
    return out + "\r\n";
}

std::string sector_line(const Sector& s) {
    // "= " with its space even for an empty text: a reader skips up to the first space
    // after the '=' and takes the rest of the line as the text.
    return "SECTOR " + std::to_string(s.number) + " (" + s.first + ") (" + s.second +
           ") = " + s.text + "\r\n";
}

}  // namespace

// ASCII letters only, whatever the locale; 'a' (0x61) becomes 'A' (0x41).
char to_capital(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
}

// Cuts at the first separators from the left and leaves the remainder as the text, which may
// therefore hold commas: "1,3=a,b,c,d" gives mask 1, number 3, values A and B, text "C,D".
std::optional<Sector> parse_sector_fields(std::string_view fields, std::string* error) {
    std::string_view mask, number, first, second;
    std::string_view rest = fields;
    if (!take_field(rest, ',', mask) || !take_field(rest, '=', number) ||
        !take_field(rest, ',', first) || !take_field(rest, ',', second)) {
        fail(error, "SECTOR FIELDS MISSING");
        return std::nullopt;
    }
    for (char c : fields) {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and be
        // refused as control bytes.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            fail(error, "CONTROL BYTE IN SECTOR");
            return std::nullopt;
        }
    }
    Sector sector;
    if (mask.size() > max_mask_chars || (!mask.empty() && !is_digit(mask[0])) ||
        mask.find(':') != std::string_view::npos) {
        fail(error, "BAD MASK");
        return std::nullopt;
    }
    if (!parse_number(number, max_sector_number, sector.number)) {
        fail(error, "BAD SECTOR NUMBER");
        return std::nullopt;
    }
    // A ')' would close the parentheses that sector_line puts around the value too early.
    if (first.size() > max_value_chars || second.size() > max_value_chars ||
        first.find(')') != std::string_view::npos || second.find(')') != std::string_view::npos) {
        fail(error, "BAD SECTOR VALUE");
        return std::nullopt;
    }
    if (rest.size() > max_sector_text) {
        fail(error, "SECTOR TEXT TOO LONG");
        return std::nullopt;
    }
    sector.mask = capitals(mask);
    sector.first = capitals(first);
    sector.second = capitals(second);
    sector.text = capitals(rest);
    return sector;
}

std::string sector_fields(const Sector& s) {
    return s.mask + "," + std::to_string(s.number) + "=" + s.first + "," + s.second + "," + s.text;
}

Contents::Contents(int button_count) : button_count_(std::clamp(button_count, 1, 9999)) {}

bool Contents::set_button(int number, ButtonLines lines, std::string* error) {
    if (number < 0 || number >= button_count_) return fail(error, "NO SUCH BUTTON");
    if (lines.empty() || lines.size() > max_button_lines) return fail(error, "BUTTON TOO LONG");
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string& line = lines[i];
        if (line.size() > max_line_bytes) return fail(error, "BUTTON LINE TOO LONG");
        // Only the first line may be empty; a later one would look like the blank line that ends
        // the block in a listing.
        if (i > 0 && line.empty()) return fail(error, "EMPTY BUTTON LINE");
        for (char c : line) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
                return fail(error, "CONTROL BYTE IN BUTTON LINE");
            }
        }
        line = capitals(line);
    }
    // Reached only once every line has passed, so a refused button leaves the stored one as it
    // was.
    buttons_[number] = std::move(lines);
    return true;
}

bool Contents::set_sector(Sector sector, std::string* error) {
    std::optional<Sector> checked = parse_sector_fields(sector_fields(sector), error);
    if (!checked) return false;
    if (sector_fields(*checked) != capitals(sector_fields(sector))) {
        return fail(error, "BAD SECTOR VALUE");
    }
    sector = std::move(*checked);
    auto at = std::lower_bound(sectors_.begin(), sectors_.end(), sector, sector_before);
    // lower_bound found the first sector not before this one; if this one is not before it either,
    // mask and number are equal and the new sector replaces it. This precedes the check for room,
    // so a full memory still accepts changes to existing sectors.
    if (at != sectors_.end() && !sector_before(sector, *at)) {
        *at = std::move(sector);
        return true;
    }
    if (sectors_.size() >= max_sectors) return fail(error, "SECTOR MEMORY FULL");
    sectors_.insert(at, std::move(sector));
    return true;
}

std::string Contents::listing() const {
    std::string out;
    for (const auto& [number, lines] : buttons_)
        out += button_block(number, lines);
    const std::string* mask = nullptr;
    for (const Sector& s : sectors_) {
        // Sectors without a mask sort first and so come before any heading; masks "", "12", "12",
        // "3" give two MASK lines.
        if (!s.mask.empty() && (!mask || *mask != s.mask)) out += "MASK " + s.mask + ":\r\n";
        mask = &s.mask;
        out += sector_line(s);
    }
    return out + "Ok\r\n";
}

// A button that is not set, or a number out of range, gives just the closing Ok.
std::string Contents::button_listing(int number) const {
    auto at = buttons_.find(number);
    std::string out = at == buttons_.end() ? "" : button_block(number, at->second);
    return out + "Ok\r\n";
}

}  // namespace corvane
