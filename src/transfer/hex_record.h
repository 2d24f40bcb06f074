// One line of Intel HEX as the device's dump sends it and the EEPROM files hold it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace peltra {

// The EEPROM's addresses are 16 bits wide (the device holds 32 KiB).
constexpr uint32_t hex_address_space = 0x10000;

enum class HexRecordType { data, end, bad };

struct HexRecord {
    HexRecordType type = HexRecordType::bad;
    uint16_t address = 0;
    std::vector<uint8_t> data;
};

// A good line is ':' then hex digits in pairs: the length, the address (two bytes), the
// type, that many data bytes, and a checksum that makes the sum of them all 0. Its bytes
// lie within the address space; the type is 00 (data) or 01 with no data (the end record).
// Anything else, the line ends left off, is bad.
HexRecord read_hex_record(std::string_view line);

}  // namespace peltra
