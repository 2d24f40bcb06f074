// One line of Intel HEX: a record as the device's dump sends it, as EEPROM files hold it,
// and as other tools write it (any length, record types 00 to 05, small or capital digits).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace peltra {

// The Corvane's EEPROM: 32 KiB, 0x0000 to 0x7FFF, as its dumps of 1,024 records of 32
// bytes show.
constexpr uint32_t eeprom_size = 0x8000;

// The types of Intel HEX; bad is a line that is no good record.
enum class HexRecordType {
    data,              // 00
    end,               // 01
    extended_segment,  // 02: a base of 16 x its value for the data records after it
    start_segment,     // 03: where an 8086 program starts
    extended_linear,   // 04: a base of 65536 x its value
    start_linear,      // 05: where a 32-bit program starts
    bad,
};

// A line longer than this is no record whatever it holds: ':' and the digits of 255 data
// bytes and the five fields around them.
constexpr size_t longest_record_chars = 1 + 2 * (255 + 5);

struct HexRecord {
    HexRecordType type = HexRecordType::bad;
    uint16_t address = 0;       // the address field, as written
    std::vector<uint8_t> data;  // the data field (the base or start address of 02 to 05)
    // For a bad line: what is wrong with it, and the column (from 1) where it shows; cause
    // says it in the words of the menu's prompt ("Bad Checksum").
    std::string fault;
    unsigned column = 0;
    const char* cause = "";
};

// A good line is ':' then hex digits in pairs: the length, the address (two bytes), the
// type, that many data bytes, and a checksum that makes the sum of them all 0. An end
// record has no data; a base record (02, 04) has two bytes of data, a start record (03, 05)
// four. Anything else is bad. The line comes without its line end.
HexRecord read_hex_record(std::string_view line);

}  // namespace peltra
