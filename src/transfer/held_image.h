// What an EEPROM download sends, held in memory from the file's check on, so that nothing
// written to the file after its check can reach the device: the byte each address will hold
// once the device has loaded every record (where records overlap, the later bytes, as the
// device keeps them), the file's line of each, and the order in which the file first wrote
// each 32-byte block. It is sent as records again, block by block in that order, each run of
// a block's bytes that follow on as one record, then the end record: for a file whose blocks
// each come in one place, the very records the reader gives. Its size is fixed by the
// address space, whatever the file's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "transfer/eeprom_image.h"

namespace peltra {

class HeldImage {
  public:
    // A record as the reader gives it: data, or the end record.
    void take(const ImageRecord& record);
    // The records to send, from the first: the blocks' records, then the end record; false
    // once the end record has been given.
    bool next(ImageRecord& record);

    uint64_t data_bytes() const { return data_bytes_; }
    // Blocks still to be sent, counted, and their numbers (address / 32) in sending order.
    const std::vector<uint16_t>& blocks() const { return blocks_; }
    // The byte the image puts at address, or -1 where the file puts none.
    int byte_at(uint32_t address) const;
    // Only the blocks for which keep is true are sent.
    void keep_blocks(const std::function<bool(uint16_t block)>& keep);

  private:
    std::vector<uint8_t> bytes_ = std::vector<uint8_t>(eeprom_size);
    std::vector<unsigned> lines_ = std::vector<unsigned>(eeprom_size);  // 0: no byte
    std::vector<uint16_t> blocks_;
    std::vector<bool> listed_ = std::vector<bool>(eeprom_size / device_record_bytes);
    uint64_t data_bytes_ = 0;
    unsigned end_line_ = 0;
    size_t block_at_ = 0;  // where next() stands
    uint32_t offset_at_ = 0;
    bool end_given_ = false;
};

// The records of a held image as the characters that go out: each record's text and a LF,
// end_of_file after the end record's LF.
class ImageText {
  public:
    explicit ImageText(HeldImage& image) : image_(image) {}
    int next();
    // The record the character given last belongs to.
    const ImageRecord& record() const { return record_; }
    // The line of the record the device refuses when it answers the character given last
    // with something else than its echo: the device judges a record after its line end, so
    // an answer to a record's first character may be the verdict on the record before.
    unsigned refused_line() const;

  private:
    HeldImage& image_;
    ImageRecord record_;
    unsigned previous_line_ = 0;
    std::string text_;
    size_t at_ = 0;
    bool ended_ = false;
};

}  // namespace peltra
