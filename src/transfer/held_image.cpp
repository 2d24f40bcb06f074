/*
 * Merges records into one byte and one line number per address, then cuts that image into records
 * again and hands them out as characters. Taking and any filtering of blocks come first, since
 * reading moves a cursor through the block list that nothing sets back.
 */
#include "transfer/held_image.h"

#include "transfer/file_characters.h"

namespace peltra {

void HeldImage::take(const ImageRecord& record) {
    if (record.end) {
        end_line_ = record.line;
        return;
    }
    for (uint32_t i = 0; i < record.data.size(); ++i) {
        uint32_t address = record.address + i;
        // An overlapped address is counted once, though its byte and line are replaced.
        if (lines_[address] == 0) {
            ++data_bytes_;
            auto block = static_cast<uint16_t>(address / device_record_bytes);
            if (!listed_[block]) blocks_.push_back(block);
            listed_[block] = true;
        }
        bytes_[address] = record.data[i];
        lines_[address] = record.line;
    }
}

int HeldImage::byte_at(uint32_t address) const {
    return lines_[address] == 0 ? -1 : bytes_[address];
}

// Only the sending list and the count change: byte_at still answers for the blocks dropped.
void HeldImage::keep_blocks(const std::function<bool(uint16_t block)>& keep) {
    std::vector<uint16_t> kept;
    data_bytes_ = 0;
    for (uint16_t block : blocks_) {
        if (!keep(block)) continue;
        kept.push_back(block);
        uint32_t first = block * device_record_bytes;
        for (uint32_t address = first; address < first + device_record_bytes; ++address)
            data_bytes_ += lines_[address] != 0;
    }
    blocks_ = std::move(kept);
}

bool HeldImage::next(ImageRecord& record) {
    record = ImageRecord{};
    for (; block_at_ < blocks_.size(); ++block_at_, offset_at_ = 0) {
        uint32_t first = blocks_[block_at_] * device_record_bytes;
        while (offset_at_ < device_record_bytes && lines_[first + offset_at_] == 0)
            ++offset_at_;
        if (offset_at_ == device_record_bytes) continue;
        record.address = static_cast<uint16_t>(first + offset_at_);
        record.line = lines_[record.address];
        // Returning here skips the loop's reset of offset_at_, so the next call goes on in the
        // same block: bytes at offsets 0 to 3 and 8 to 9 give two records.
        for (; offset_at_ < device_record_bytes && lines_[first + offset_at_] != 0; ++offset_at_)
            record.data.push_back(bytes_[first + offset_at_]);
        return true;
    }
    // Without an end record taken, none is made up.
    if (end_given_ || end_line_ == 0) return false;
    end_given_ = true;
    record.end = true;
    record.line = end_line_;
    return true;
}

int ImageText::next() {
    if (at_ == text_.size() && !ended_) {
        ImageRecord record;
        if (image_.next(record)) {
            previous_line_ = record_.line;
            record_ = std::move(record);
            text_ = record_text(record_) + "\n";
            at_ = 0;
        } else {
            ended_ = true;
        }
    }
    // The cast keeps a byte above 0x7F from looking like end_of_file.
    return ended_ ? end_of_file : static_cast<unsigned char>(text_[at_++]);
}

unsigned ImageText::refused_line() const {
    return at_ == 1 && previous_line_ != 0 ? previous_line_ : record_.line;
}

}  // namespace peltra
