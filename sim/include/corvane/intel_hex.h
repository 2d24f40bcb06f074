// Intel HEX records as the Corvane reads and writes them: one record per line, upper-case
// hex digits, data records (type 00) and the end record (type 01).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

constexpr size_t eeprom_size = 32768;
constexpr size_t dump_record_size = 32;
constexpr std::string_view end_record = ":00000001FF";

enum class HexFault {
    none,
    not_a_record,      // the line does not begin with ':'
    too_short,         // fewer characters than a record's fixed fields
    too_long,          // longer than any record can be
    not_hex,           // a character that is not a hex digit
    length_mismatch,   // the byte count disagrees with the line's length
    bad_checksum,      // the bytes do not sum to zero
    out_of_range,      // data beyond the 32 KiB EEPROM
    unsupported_type,  // a record type other than data or end
};

// The fault's name as the device shows it: capitals only, so it never holds a small 'k'.
std::string_view hex_fault_text(HexFault fault);

struct HexRecord {
    uint8_t type = 0;
    uint16_t address = 0;
    std::vector<uint8_t> data;
};

// Longest record line accepted (':' and 2 x (4 + 255 + 1) digits).
constexpr size_t max_record_chars = 1 + 2 * (4 + 255 + 1);

// Checks one record line (without its line end). A data record must lie within the EEPROM.
std::optional<HexRecord> parse_hex_record(std::string_view line, HexFault& fault);

// One data record line (no line end) for the bytes at address.
std::string format_data_record(uint16_t address, const uint8_t* data, size_t count);

// Applies a whole Intel HEX text (CR LF or LF line ends, empty lines allowed, reading
// stops at Ctrl-Z or the end record) to image. The image changes only when every record
// up to the end record is good; otherwise error names the line and the fault.
bool apply_hex_text(std::string_view text, std::vector<uint8_t>& image, std::string* error);

}  // namespace corvane
