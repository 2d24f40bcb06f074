// What the Corvane remembers besides its EEPROM: the program lines of its buttons and its
// sectors, and the listing of both in the text format of a button program file (.CVX).
//
// Everything is stored in capitals, so that no listing holds a small 'k': a reader takes
// the first 'k' for the end of the listing ("Ok").
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// A button's program lines. The first line may be empty (the header line of a BTN block
// ends at once); every later line holds at least one byte, since an empty line ends a
// definition.
using ButtonLines = std::vector<std::string>;

constexpr size_t max_line_bytes = 240;  // eight 30-byte continuations
constexpr size_t max_button_lines = 64;
constexpr size_t max_mask_chars = 5;
constexpr size_t max_value_chars = 8;
constexpr size_t max_sector_text = 60;
constexpr size_t max_sectors = 512;
constexpr unsigned max_sector_number = 65535;

// A sector, as ESC 'S' defines it: mask ',' number '=' first ',' second ',' text.
// The mask is empty (a sector sent before any MASK clause) or starts with a digit.
struct Sector {
    std::string mask;
    unsigned number = 0;
    std::string first;
    std::string second;
    std::string text;
    bool operator==(const Sector&) const = default;
};

// Capitals for small letters; every other byte unchanged.
char to_capital(char c);

// Reads the fields of an ESC 'S' command (what came between the 'S' and the CR). On a
// fault returns nothing and names it in capitals in error.
std::optional<Sector> parse_sector_fields(std::string_view fields, std::string* error);
// The inverse: the fields as ESC 'S' carries them.
std::string sector_fields(const Sector& sector);

class Contents {
  public:
    explicit Contents(int button_count);

    int button_count() const { return button_count_; }
    const std::map<int, ButtonLines>& buttons() const { return buttons_; }
    // Ordered by mask (the empty mask first), then by number.
    const std::vector<Sector>& sectors() const { return sectors_; }

    // Replace a button's program or a sector (same mask and number). Letters are stored
    // as capitals. A fault leaves everything unchanged and is named in capitals in error.
    bool set_button(int number, ButtonLines lines, std::string* error);
    bool set_sector(Sector sector, std::string* error);

    // The listing of ESC 'M': every defined button as "BTN n:" followed by its first line,
    // its other lines and an empty line; then the sectors with an empty mask; then for each
    // mask a "MASK m:" line and its sectors as "SECTOR n (first) (second) = text"; then
    // "Ok". Every line ends with CR LF.
    std::string listing() const;
    // The listing of ESC 'B' n '?': that button's block (nothing when it is not defined),
    // then "Ok" CR LF.
    std::string button_listing(int number) const;

    bool operator==(const Contents&) const = default;

  private:
    int button_count_;
    std::map<int, ButtonLines> buttons_;
    std::vector<Sector> sectors_;
};

}  // namespace corvane
