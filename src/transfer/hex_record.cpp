/*
 * Turns one line of text into a typed record, or into a bad one that says what is wrong and at
 * which column. The checks run from the outside in: foreign marks, the colon, the size, the
 * digits, the length, the checksum, and last the type with the data length it demands. Each check
 * relies on those before it, and the first to fail decides the message. Between the steps an empty
 * fault means "go on", since a default record already has the type bad.
 */
#include "transfer/hex_record.h"

#include <cstdio>

namespace peltra {

namespace {

constexpr size_t fields_around_data = 5;  // length, two address bytes, type, checksum
constexpr unsigned type_column = 8;       // ':' LL AAAA, then TT
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// Gives 0 to 15, or -1 for a character that is no hex digit.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::string byte_text(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

// The type is left at its default, bad, so callers need not set it.
HexRecord bad(unsigned column, const char* cause, std::string fault) {
    HexRecord record;
    record.column = column;
    record.cause = cause;
    record.fault = std::move(fault);
    return record;
}

// A character as a message shows it: printable ones quoted, others by their code.
std::string shown(char c) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) return std::string("'") + c + "'";
    return "byte 0x" + byte_text(byte);
}

// The bytes the digits after the ':' stand for; a bad record when a character is no hex
// digit or they do not come in pairs.
HexRecord record_bytes(std::string_view line, std::vector<uint8_t>& bytes) {
    // All characters are checked before the pairs are counted, so a stray character is reported at
    // its own place and not as an odd count. Index 0 is the ':', which makes the column i + 1.
    for (size_t i = 1; i < line.size(); ++i) {
        if (hex_digit(line[i]) < 0) {
            return bad(static_cast<unsigned>(i + 1), "Bad Hex Digit",
                       shown(line[i]) + " is not a hex digit");
        }
    }
    // The line must hold at least the ':', or this subtraction would wrap; read_hex_record has
    // seen to that.
    size_t digits = line.size() - 1;
    if (digits % 2 != 0) {
        return bad(static_cast<unsigned>(line.size()), "Odd Digit Count",
                   "the hex digits do not come in pairs");
    }
    for (size_t i = 1; i < line.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(hex_digit(line[i]) * 16 + hex_digit(line[i + 1])));
    // No fault, though the type still reads bad: the caller must test fault, not type.
    return {};
}

// The sum is kept modulo 256, as the checksum is defined on its low byte.
uint8_t sum_of(const std::vector<uint8_t>& bytes, size_t count) {
    uint8_t sum = 0;
    for (size_t i = 0; i < count; ++i)
        sum = static_cast<uint8_t>(sum + bytes[i]);
    return sum;
}

// The data length each type other than data must have: -1 for any.
int data_length_of(HexRecordType type) {
    switch (type) {
        case HexRecordType::end:
            return 0;
        case HexRecordType::extended_segment:
        case HexRecordType::extended_linear:
            return 2;
        case HexRecordType::start_segment:
        case HexRecordType::start_linear:
            return 4;
        default:
            return -1;
    }
}

// The fields of a line whose bytes are known to add up.
HexRecord typed_record(const std::vector<uint8_t>& bytes) {
    // This bound also makes the cast below valid, as the enumerators stand in the order of the
    // type numbers 0 to 5.
    if (bytes[3] > 5) {
        return bad(type_column, "Bad Record Type",
                   "record type " + byte_text(bytes[3]) + " is not Intel HEX (00 to 05)");
    }
    HexRecord record;
    record.type = static_cast<HexRecordType>(bytes[3]);
    // The high byte comes first: 12 34 gives 0x1234.
    record.address = static_cast<uint16_t>(bytes[1] * 256u + bytes[2]);
    // Leaves out the four bytes before the data and the checksum after it; the caller has made
    // sure of at least five bytes.
    record.data.assign(bytes.begin() + 4, bytes.end() - 1);
    int length = data_length_of(record.type);
    // The length field can agree with the line and still be wrong for the type, such as an end
    // record with one data byte.
    if (length >= 0 && record.data.size() != static_cast<size_t>(length)) {
        return bad(2, "Bad Length",
                   "a record of type " + byte_text(bytes[3]) + " carries " +
                       std::to_string(length) + " data bytes, not " +
                       std::to_string(record.data.size()));
    }
    return record;
}

// Two ways an editor or another system spoils a good file, each named for what it is.
HexRecord foreign_text(std::string_view line) {
    if (line.starts_with(byte_order_mark)) {
        return bad(1, "Byte Order Mark",
                   "a UTF-8 byte order mark (EF BB BF) before the ':': save the file without one");
    }
    // The line comes without its line end, so a CR found here is not half of a CR LF.
    size_t cr = line.find('\r');
    if (cr != std::string_view::npos) {
        return bad(static_cast<unsigned>(cr + 1), "CR Line Ends",
                   "a lone CR ends a line here: the file's lines end in CR alone, where records "
                   "end in LF or CR LF");
    }
    return {};
}

}  // namespace

HexRecord read_hex_record(std::string_view line) {
    // Must come first: a byte order mark would otherwise be told as a missing ':', and a lone CR
    // as a bad hex digit.
    HexRecord foreign = foreign_text(line);
    if (!foreign.fault.empty()) return foreign;
    if (line.empty() || line[0] != ':') return bad(1, "Missing ':'", "a record starts with ':'");
    // The limit is 521 characters, so the column given is 522, the first one too many.
    if (line.size() > longest_record_chars) {
        return bad(static_cast<unsigned>(longest_record_chars + 1), "Overlong Record",
                   "the line is longer than any record can be");
    }
    std::vector<uint8_t> bytes;
    HexRecord digits = record_bytes(line, bytes);
    if (!digits.fault.empty()) return digits;
    // Keeps the subtraction in the next message from wrapping and guarantees the fields that
    // typed_record reads. A lone ':' ends here, with no bytes at all.
    if (bytes.size() < fields_around_data) {
        return bad(static_cast<unsigned>(line.size() + 1), "Short Record",
                   "too short for a record: it ends before its checksum");
    }
    // For ":00000001FF" the five bytes 00 00 00 01 FF match a length of 0 plus 5.
    if (bytes.size() != bytes[0] + fields_around_data) {
        return bad(2, "Bad Length",
                   "the length says " + std::to_string(bytes[0]) + " data bytes, the line holds " +
                       std::to_string(bytes.size() - fields_around_data));
    }
    uint8_t sum = sum_of(bytes, bytes.size() - 1);
    // In ":00000001FF" the sum before the checksum is 01, and 01 + FF is 0 in eight bits. With FE
    // at the end the message asks for FF, at column 10, the first of the last two digits.
    if (static_cast<uint8_t>(sum + bytes.back()) != 0) {
        return bad(static_cast<unsigned>(line.size() - 1), "Bad Checksum",
                   "bad checksum " + byte_text(bytes.back()) + ": the record's bytes need " +
                       byte_text(static_cast<uint8_t>(-sum)));
    }
    return typed_record(bytes);
}

}  // namespace peltra
