#include "transfer/hex_record.h"

namespace peltra {

namespace {

constexpr uint8_t data_type = 0x00, end_type = 0x01;
constexpr size_t fields_around_data = 5;  // length, two address bytes, type, checksum

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The bytes the digits after the ':' stand for; false when a character is no hex digit or
// they do not come in pairs.
bool record_bytes(std::string_view digits, std::vector<uint8_t>& bytes) {
    if (digits.size() % 2 != 0) return false;
    for (size_t i = 0; i < digits.size(); i += 2) {
        int high = hex_digit(digits[i]), low = hex_digit(digits[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return true;
}

bool sums_to_zero(const std::vector<uint8_t>& bytes) {
    uint8_t sum = 0;
    for (uint8_t b : bytes)
        sum = static_cast<uint8_t>(sum + b);
    return sum == 0;
}

}  // namespace

HexRecord read_hex_record(std::string_view line) {
    HexRecord record;
    std::vector<uint8_t> bytes;
    if (line.empty() || line[0] != ':' || !record_bytes(line.substr(1), bytes)) return record;
    if (bytes.size() < fields_around_data || bytes.size() != bytes[0] + fields_around_data) {
        return record;
    }
    uint32_t address = bytes[1] * 256u + bytes[2];
    if (!sums_to_zero(bytes) || address + bytes[0] > hex_address_space) return record;
    record.address = static_cast<uint16_t>(address);
    if (bytes[3] == data_type) {
        record.type = HexRecordType::data;
        record.data.assign(bytes.begin() + 4, bytes.end() - 1);
    } else if (bytes[3] == end_type && bytes[0] == 0) {
        record.type = HexRecordType::end;
    }
    return record;
}

}  // namespace peltra
