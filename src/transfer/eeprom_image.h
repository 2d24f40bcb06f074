// The one reader of EEPROM images, used by every part that takes an image file: the check
// before a download (the menu's and the command's), the download itself, the command's dry
// run and its verify. It reads a text of Intel HEX line by line from any source of
// characters, in bounded memory whatever the file's size, notes every problem at its line
// and column, and gives the records in the form the device writes them itself: data
// records of at most 32 bytes that do not cross a 32-byte boundary, capital digits, in the
// file's order, then the end record. Records that only set a base or a start address are
// not sent, nor is an empty line; nothing after the end record ever is. Data past the
// device's EEPROM is an error. Only what may not be meant is a warning: overlapping records,
// text after the end record.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/file_check.h"
#include "transfer/hex_record.h"

namespace peltra {

// The next character of a text, or end_of_file (-1) at its end and on every read after.
using NextCharacter = std::function<int()>;

// A text in memory read as a text file reads: CR LF as LF, a Ctrl-Z ends it.
class TextCharacters {
  public:
    explicit TextCharacters(std::string_view text) : text_(text) {}
    int operator()();

  private:
    std::string_view text_;
    size_t at_ = 0;
};

constexpr uint32_t device_record_bytes = 32;

// One record as the device gets it.
struct ImageRecord {
    unsigned line = 0;  // the file's line of its first byte (the end record: its own line)
    bool end = false;
    uint16_t address = 0;
    std::vector<uint8_t> data;
};

// ":LLAAAATT", the data, the checksum, in capitals; no line end.
std::string record_text(const ImageRecord& record);

// A kind of record that is read but not sent, and why (by record type; data: a data record
// without data).
struct NotSentKind {
    const char* what;
    const char* why;
};
const NotSentKind& not_sent_kind(size_t type);

// Why a file cannot be sent, as the menu's prompt names it.
enum class ImageError { none, bad_record, past_end, no_end_record };

// What the reader has found so far; whole once the file has been read to its end.
struct ImageSummary {
    uint64_t data_bytes = 0;
    unsigned records = 0;  // data records as sent
    uint32_t lowest = 0, highest = 0;
    bool end_record = false;
    // Records read but not sent, by type (data: those that carry no data).
    unsigned not_sent[6] = {};
    unsigned empty_lines = 0;
    bool text_after_end = false;
    ImageError first_error = ImageError::none;
    unsigned first_error_line = 0;
    const char* first_error_cause = "";  // in the words of the menu's prompt
};

class EepromImageReader {
  public:
    // Problems go to check, as errors (the file must not be sent) or warnings.
    EepromImageReader(NextCharacter next, FileCheck& check);

    // The next record to send; false once the end record has been given, or the file has
    // ended without one.
    bool next(ImageRecord& record);
    // Reads what is left, past the end record too, for the check.
    void read_to_end();
    const ImageSummary& summary() const { return summary_; }

  private:
    bool read_line();
    void take_line();
    void take_data(const HexRecord& record);
    void take_base(const HexRecord& record);
    void add_byte(uint32_t address, uint8_t byte);
    void flush_pending();
    void end_of_image();
    void error(unsigned column, ImageError kind, const char* cause, std::string text);
    void warning(unsigned column, std::string text);

    NextCharacter next_;
    FileCheck& check_;
    TextPosition position_;
    std::string line_;
    unsigned line_number_ = 0;
    bool file_ended_ = false;
    bool end_given_ = false;
    uint32_t base_ = 0;
    ImageRecord pending_;
    std::vector<ImageRecord> ready_;  // at most one source line's worth
    size_t ready_at_ = 0;
    std::vector<bool> written_ = std::vector<bool>(eeprom_size);
    ImageSummary summary_;
};

}  // namespace peltra
