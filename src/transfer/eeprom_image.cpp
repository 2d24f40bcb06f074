#include "transfer/eeprom_image.h"

#include <iterator>

#include "transfer/file_characters.h"

namespace peltra {

namespace {

constexpr char ctrl_z = 0x1A;
constexpr uint8_t data_type = 0x00, end_type = 0x01;

// Every byte a download sends passes through here (a record's text is made as it goes
// out), where a formatted print cost more than the rest of the byte's way to the line.
std::string hex(uint64_t value, int digits) {
    char text[16];
    char* start = std::end(text);
    for (; value != 0 || std::end(text) - start < digits; value >>= 4)
        *--start = "0123456789ABCDEF"[value & 0xF];
    return {start, std::end(text)};
}

const NotSentKind not_sent_kinds[] = {
    {"empty data record", "it has no data to send"},
    {"end record", ""},
    {"extended segment address record", "its base is in the addresses sent"},
    {"start segment address record", "an EEPROM image has no start address"},
    {"extended linear address record", "its base is in the addresses sent"},
    {"start linear address record", "an EEPROM image has no start address"},
};

}  // namespace

const NotSentKind& not_sent_kind(size_t type) {
    return not_sent_kinds[type];
}

int TextCharacters::operator()() {
    if (at_ >= text_.size() || text_[at_] == ctrl_z) {
        at_ = text_.size();
        return end_of_file;
    }
    char c = text_[at_++];
    if (c == '\r' && at_ < text_.size() && text_[at_] == '\n') c = text_[at_++];
    return static_cast<unsigned char>(c);
}

std::string record_text(const ImageRecord& record) {
    std::string text(1, ':');
    text += hex(static_cast<uint32_t>(record.data.size()), 2) + hex(record.address, 4) +
            hex(record.end ? end_type : data_type, 2);
    uint8_t sum = static_cast<uint8_t>(record.data.size() + (record.address >> 8) +
                                       (record.address & 0xFF) + (record.end ? end_type : 0));
    for (uint8_t byte : record.data) {
        text += hex(byte, 2);
        sum = static_cast<uint8_t>(sum + byte);
    }
    return text + hex(static_cast<uint8_t>(-sum), 2);
}

EepromImageReader::EepromImageReader(NextCharacter next, FileCheck& check)
    : next_(std::move(next)), check_(check) {}

// What came before a bad line is given before the error is known, so that every record
// given belongs to the lines before the first error.
void EepromImageReader::error(unsigned column, ImageError kind, const char* cause,
                              std::string text) {
    flush_pending();
    if (line_number_ == 0) line_number_ = 1;  // an empty file
    if (summary_.first_error == ImageError::none) {
        summary_.first_error = kind;
        summary_.first_error_line = line_number_;
        summary_.first_error_cause = cause;
    }
    check_.add(line_number_, column, Severity::error, std::move(text));
}

void EepromImageReader::warning(unsigned column, std::string text) {
    check_.add(line_number_, column, Severity::warning, std::move(text));
}

// A line is kept only as far as a record can reach, so that one that never ends costs no
// memory; what is kept is enough to tell it is too long.
bool EepromImageReader::read_line() {
    int c = next_();
    if (c == end_of_file) return false;
    line_.clear();
    position_.advance(c);
    line_number_ = position_.line();
    while (c != end_of_file && c != '\n') {
        if (line_.size() <= longest_record_chars) line_ += static_cast<char>(c);
        c = next_();
        position_.advance(c);
    }
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    return true;
}

bool EepromImageReader::next(ImageRecord& record) {
    while (ready_at_ == ready_.size() && !end_given_ && !file_ended_) {
        ready_.clear();
        ready_at_ = 0;
        if (read_line()) {
            take_line();
        } else {
            file_ended_ = true;
            end_of_image();
        }
    }
    if (ready_at_ == ready_.size()) return false;
    record = std::move(ready_[ready_at_++]);
    return true;
}

void EepromImageReader::read_to_end() {
    ImageRecord record;
    while (next(record)) {
    }
    while (!file_ended_ && read_line()) {
        if (line_.empty() || summary_.text_after_end) continue;
        summary_.text_after_end = true;
        warning(1, "text after the end record is never sent");
    }
    file_ended_ = true;
}

void EepromImageReader::take_line() {
    if (line_.empty()) {
        ++summary_.empty_lines;
        return;
    }
    HexRecord record = read_hex_record(line_);
    switch (record.type) {
        case HexRecordType::bad:
            error(record.column, ImageError::bad_record, record.cause, record.fault);
            return;
        case HexRecordType::data:
            take_data(record);
            return;
        case HexRecordType::end:
            end_of_image();
            return;
        default:
            take_base(record);
            return;
    }
}

void EepromImageReader::take_data(const HexRecord& record) {
    if (record.data.empty()) {
        ++summary_.not_sent[data_type];
        return;
    }
    // A base from 04 can put the data past 4 GiB: counted in 64 bits, it never wraps round.
    uint64_t start = uint64_t{base_} + record.address;
    if (start + record.data.size() > eeprom_size) {
        std::string base = base_ == 0 ? "" : " (base 0x" + hex(base_, 4) + ")";
        error(4, ImageError::past_end, "Data Past 0x7FFF",
              "data past the EEPROM: " + std::to_string(record.data.size()) +
                  " bytes from address 0x" + hex(start, 4) + base + "; the EEPROM ends at 0x" +
                  hex(eeprom_size - 1, 4));
        return;
    }
    bool overlap_told = false;
    for (uint32_t i = 0; i < record.data.size(); ++i) {
        auto address = static_cast<uint32_t>(start + i);
        if (written_[address] && !overlap_told) {
            overlap_told = true;
            warning(4, "overlaps an earlier record at 0x" + hex(address, 4) +
                           ": the bytes of this one are sent later and stay");
        }
        written_[address] = true;
        add_byte(address, record.data[i]);
    }
}

// 02 and 04 set the base the addresses of the data records after them are counted from;
// 03 and 05 name where a program starts. None of them goes to the device, and nothing is
// wrong with them: other tools write them into every image.
void EepromImageReader::take_base(const HexRecord& record) {
    ++summary_.not_sent[static_cast<size_t>(record.type)];
    uint32_t value = record.data[0] * 256u + record.data[1];
    if (record.type == HexRecordType::extended_segment) base_ = value * 16;
    if (record.type == HexRecordType::extended_linear) base_ = value << 16;
}

// Bytes join the record being made while they follow on in one 32-byte block.
void EepromImageReader::add_byte(uint32_t address, uint8_t byte) {
    if (!pending_.data.empty() && (address != pending_.address + pending_.data.size() ||
                                   address % device_record_bytes == 0)) {
        flush_pending();
    }
    if (pending_.data.empty()) {
        pending_.address = static_cast<uint16_t>(address);
        pending_.line = line_number_;
    }
    pending_.data.push_back(byte);
}

void EepromImageReader::flush_pending() {
    if (pending_.data.empty()) return;
    uint32_t last = pending_.address + static_cast<uint32_t>(pending_.data.size()) - 1;
    if (summary_.records == 0 || pending_.address < summary_.lowest)
        summary_.lowest = pending_.address;
    if (summary_.records == 0 || last > summary_.highest) summary_.highest = last;
    ++summary_.records;
    summary_.data_bytes += pending_.data.size();
    ready_.push_back(std::move(pending_));
    pending_ = ImageRecord{};
}

// The end record, or the end of the file before one.
void EepromImageReader::end_of_image() {
    flush_pending();
    if (file_ended_) {
        error(1, ImageError::no_end_record, "No End Record",
              "no end record (:00000001FF): the device would wait for more");
        return;
    }
    end_given_ = true;
    summary_.end_record = true;
    ImageRecord end;
    end.end = true;
    end.line = line_number_;
    ready_.push_back(std::move(end));
}

}  // namespace peltra
