// Intel HEX record lines of any type for tests, made by hand so that a test does not take
// its expectations from the code it checks.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace peltra::testing {

// ':', length, address, type, data and checksum in capitals; no line end.
inline std::string hex_record_line(uint8_t type, uint16_t address,
                                   const std::vector<uint8_t>& data) {
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(data.size()),
                                  static_cast<uint8_t>(address >> 8),
                                  static_cast<uint8_t>(address & 0xFF), type};
    bytes.insert(bytes.end(), data.begin(), data.end());
    uint8_t sum = 0;
    std::string line = ":";
    char digits[3];
    for (uint8_t b : bytes) {
        sum = static_cast<uint8_t>(sum + b);
        std::snprintf(digits, sizeof digits, "%02X", b);
        line += digits;
    }
    std::snprintf(digits, sizeof digits, "%02X", static_cast<uint8_t>(-sum));
    return line + digits;
}

}  // namespace peltra::testing
