/*
 * Turns Intel HEX text into EEPROM bytes and back. apply_hex_text cuts a text into lines and hands
 * each non-empty one to parse_hex_record, which checks it completely before it gives out address,
 * type and data. The bytes gather in a copy of the image, which takes the image's place only at
 * the end record. format_data_record goes the other way, one record per call. No state is kept
 * between calls.
 */
#include "corvane/intel_hex.h"

#include <algorithm>

namespace corvane {

namespace {

// Small letters are read as well, although format_data_record writes only capitals. The -1 marks
// any other character, and parse_hex_record must rule it out before it combines digits.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

constexpr char hex_digits[] = "0123456789ABCDEF";

void append_hex_byte(std::string& out, uint8_t value) {
    out += hex_digits[value >> 4];
    out += hex_digits[value & 0x0F];
}

}  // namespace

std::string_view hex_fault_text(HexFault fault) {
    switch (fault) {
        case HexFault::none:
            return "NO FAULT";
        case HexFault::not_a_record:
            return "NOT A RECORD";
        case HexFault::too_short:
            return "RECORD TOO SHORT";
        case HexFault::too_long:
            return "RECORD TOO LONG";
        case HexFault::not_hex:
            return "NOT A HEX DIGIT";
        case HexFault::length_mismatch:
            return "WRONG RECORD LENGTH";
        case HexFault::bad_checksum:
            return "BAD CHECKSUM";
        case HexFault::out_of_range:
            return "ADDRESS OUT OF RANGE";
        case HexFault::unsupported_type:
            return "UNKNOWN RECORD TYPE";
    }
    return "UNKNOWN FAULT";
}

std::optional<HexRecord> parse_hex_record(std::string_view line, HexFault& fault) {
    fault = HexFault::none;
    // The length limits are tested before any digit is read. The lower one, 11, is ':' and ten
    // digits: count, two address bytes, type and checksum. The end record ":00000001FF" is exactly
    // that long.
    if (line.empty() || line[0] != ':')
        fault = HexFault::not_a_record;
    else if (line.size() > max_record_chars)
        fault = HexFault::too_long;
    else if (line.size() < 11)
        fault = HexFault::too_short;
    if (fault != HexFault::none) return std::nullopt;

    std::string_view digits = line.substr(1);
    for (char c : digits) {
        if (hex_value(c) < 0) {
            fault = HexFault::not_hex;
            return std::nullopt;
        }
    }
    if (digits.size() % 2 != 0) {
        fault = HexFault::length_mismatch;
        return std::nullopt;
    }
    std::vector<uint8_t> bytes;
    for (size_t i = 0; i < digits.size(); i += 2) {
        bytes.push_back(static_cast<uint8_t>(hex_value(digits[i]) * 16 + hex_value(digits[i + 1])));
    }
    // The first byte counts the data bytes only; the other five are the count itself, two of
    // address, type and checksum. A count of 0x20 thus needs 37 bytes.
    if (bytes.size() != size_t{bytes[0]} + 5) {
        fault = HexFault::length_mismatch;
        return std::nullopt;
    }
    // The sum wraps at 256 and includes the checksum: in the end record 00 + 00 + 00 + 01 + FF =
    // 0x100, which leaves 0.
    uint8_t sum = 0;
    for (uint8_t b : bytes)
        sum = static_cast<uint8_t>(sum + b);
    if (sum != 0) {
        fault = HexFault::bad_checksum;
        return std::nullopt;
    }

    HexRecord record;
    record.address = static_cast<uint16_t>(bytes[1] << 8 | bytes[2]);
    record.type = bytes[3];
    record.data.assign(bytes.begin() + 4, bytes.end() - 1);
    // The range test allows data to end exactly at the EEPROM's end: 32 bytes at 0x7FE0 give 32768
    // and pass, at 0x7FE1 they fail.
    if (record.type > 1)
        fault = HexFault::unsupported_type;
    else if (record.type == 1 && !record.data.empty())
        fault = HexFault::length_mismatch;
    else if (record.address + record.data.size() > eeprom_size)
        fault = HexFault::out_of_range;
    if (fault != HexFault::none) return std::nullopt;
    return record;
}

std::string format_data_record(uint16_t address, const uint8_t* data, size_t count) {
    std::string out = ":";
    // The type byte is 00 and adds nothing to the sum. count must not exceed 255, since only its
    // low byte is written.
    uint8_t sum = static_cast<uint8_t>(count + (address >> 8) + (address & 0xFF));
    append_hex_byte(out, static_cast<uint8_t>(count));
    append_hex_byte(out, static_cast<uint8_t>(address >> 8));
    append_hex_byte(out, static_cast<uint8_t>(address & 0xFF));
    append_hex_byte(out, 0);
    for (size_t i = 0; i < count; ++i) {
        append_hex_byte(out, data[i]);
        sum = static_cast<uint8_t>(sum + data[i]);
    }
    // The negated sum brings the record's total to zero modulo 256, as parse_hex_record demands: a
    // sum of 0x40 gives C0.
    append_hex_byte(out, static_cast<uint8_t>(-sum));
    return out;
}

bool apply_hex_text(std::string_view text, std::vector<uint8_t>& image, std::string* error) {
    // image must hold at least eeprom_size bytes, because parse_hex_record checks addresses
    // against that constant and not against the vector.
    std::vector<uint8_t> result = image;
    size_t line_number = 0;
    while (!text.empty() && text[0] != 0x1A) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++line_number;
        size_t eof = line.find('\x1A');
        if (eof != std::string_view::npos) {
            // What stands before a Ctrl-Z on the same line is still read as a record; emptying
            // text then ends the loop.
            line = line.substr(0, eof);
            text = {};
        }
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        HexFault fault;
        std::optional<HexRecord> record = parse_hex_record(line, fault);
        if (!record) {
            if (error) {
                *error = "line " + std::to_string(line_number) + ": " +
                         std::string(hex_fault_text(fault));
            }
            return false;
        }
        if (record->type == 1) {
            image = std::move(result);
            return true;
        }
        std::copy(record->data.begin(), record->data.end(), result.begin() + record->address);
    }
    // Reached when the text ends or Ctrl-Z comes before an end record, so a cut-off file is
    // refused even if its records were good.
    if (error) *error = "no end record (" + std::string(end_record) + ")";
    return false;
}

}  // namespace corvane
