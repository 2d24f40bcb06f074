#include "cli/hex_image.h"

#include <cstdio>

namespace peltra {

namespace {

constexpr char ctrl_z = 0x1A;
constexpr int data_record = 0x00, end_record = 0x01;
constexpr uint32_t differences_named = 5;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The bytes of a record line after its ':'; false when a character is no hex digit or
// they do not come in pairs.
bool record_bytes(std::string_view digits, std::vector<uint8_t>& bytes) {
    if (digits.size() % 2 != 0) return false;
    bytes.clear();
    for (size_t i = 0; i < digits.size(); i += 2) {
        int high = hex_digit(digits[i]), low = hex_digit(digits[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return true;
}

enum class Record { data, end, bad };

// One line: ':' length, address (2 bytes), type, the data, a checksum that makes the sum of
// all bytes 0.
Record take_record(std::string_view line, HexImage& image) {
    std::vector<uint8_t> bytes;
    if (line.empty() || line[0] != ':' || !record_bytes(line.substr(1), bytes)) return Record::bad;
    if (bytes.size() < 5 || bytes.size() != bytes[0] + 5u) return Record::bad;
    uint8_t sum = 0;
    for (uint8_t b : bytes)
        sum = static_cast<uint8_t>(sum + b);
    uint32_t address = bytes[1] * 256u + bytes[2];
    if (sum != 0 || address + bytes[0] > hex_address_space) return Record::bad;
    if (bytes[3] == end_record) return Record::end;
    if (bytes[3] != data_record) return Record::bad;
    for (uint32_t i = 0; i < bytes[0]; ++i) {
        int16_t& cell = image.bytes[address + i];
        if (cell < 0) ++image.byte_count;
        cell = bytes[4 + i];
        if (address + i > image.highest) image.highest = address + i;
    }
    return Record::data;
}

std::string byte_text(int16_t byte) {
    if (byte < 0) return "--";
    char text[8];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(byte));
    return text;
}

}  // namespace

bool parse_hex_records(std::string_view text, bool cut_end_allowed, HexImage& image,
                       std::string& error) {
    image = HexImage{};
    size_t end = text.find(ctrl_z);
    if (end != std::string_view::npos) text = text.substr(0, end);
    int number = 0;
    while (!text.empty()) {
        size_t line_end = text.find('\n');
        bool ended = line_end != std::string_view::npos;
        std::string_view line = text.substr(0, ended ? line_end : text.size());
        text = ended ? text.substr(line_end + 1) : std::string_view{};
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        Record record = take_record(line, image);
        if (record == Record::end) return true;
        if (record == Record::bad && !(cut_end_allowed && !ended)) {
            error = "line " + std::to_string(number) + " is not a good Intel HEX record";
            return false;
        }
    }
    return true;
}

VerifyResult compare_images(const HexImage& file, const HexImage& device) {
    VerifyResult result;
    for (uint32_t address = 0; address < hex_address_space; ++address) {
        int16_t wanted = file.bytes[address];
        if (wanted < 0) continue;
        ++result.compared;
        int16_t found = device.bytes[address];
        if (found == wanted) continue;
        if (++result.different > differences_named) continue;
        char named[40];
        std::snprintf(named, sizeof named, "%s0x%04X: file %s, device %s",
                      result.different > 1 ? "; " : "", address, byte_text(wanted).c_str(),
                      byte_text(found).c_str());
        result.first_differences += named;
    }
    return result;
}

}  // namespace peltra
