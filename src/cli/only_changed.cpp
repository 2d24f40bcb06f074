/*
 * Leaves in a held image only the blocks that differ from the device, found by reading the device
 * back once, and words the outcome of such a download. The image stays whole unless that reading
 * is complete and without bad records.
 */
#include "cli/only_changed.h"

#include <algorithm>

namespace peltra {

namespace {

// True when every byte the image puts in block is on the device already.
bool on_device(const HeldImage& image, uint16_t block, const HexImage& device) {
    uint32_t first = block * device_record_bytes;
    for (uint32_t address = first; address < first + device_record_bytes; ++address) {
        // A negative byte means the image puts nothing there, so the device may hold anything. An
        // address the device did not send holds -1, which differs from every real byte and keeps
        // the block.
        int byte = image.byte_at(address);
        if (byte >= 0 && device.bytes[address] != byte) return false;
    }
    return true;
}

}  // namespace

ReadBack keep_changed_blocks(HeldImage& image, unsigned& bad_records) {
    // Returns before the device is greeted; max_element below also needs at least one block.
    if (image.blocks().empty()) return ReadBack::done;
    uint16_t last = *std::max_element(image.blocks().begin(), image.blocks().end());
    HexImage device;
    ReadBack read = read_device_image((last + 1) * device_record_bytes - 1, device, bad_records);
    // This can return done with nothing dropped, so a caller has to look at bad_records as well.
    if (read != ReadBack::done || bad_records > 0) return read;
    image.keep_blocks([&](uint16_t block) { return !on_device(image, block, device); });
    return read;
}

std::string grouped(uint64_t count) {
    std::string digits = std::to_string(count), text;
    for (size_t i = 0; i < digits.size(); ++i) {
        // For 1234567 a comma goes in where 6 and 3 digits remain: 1,234,567.
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

std::string counted(uint64_t count, const std::string& what) {
    return grouped(count) + " " + what + (count == 1 ? "" : "s");
}

std::string duration_text(uint64_t elapsed_us) {
    // Rounded before it is split, so 59,500,000 us gives "1 min 0 s" and never "60 s".
    uint64_t seconds = (elapsed_us + 500'000) / 1'000'000;
    if (seconds < 60) return std::to_string(seconds) + " s";
    return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
}

std::string changed_outcome(const std::string& file, const char* what, unsigned sent,
                            unsigned total, uint64_t elapsed_us) {
    return file + ": " + grouped(sent) + " of " + grouped(total) + " " + what +
           (sent == 1 ? " differed and was sent; " : " differed and were sent; ") +
           grouped(total - sent) + " already on the Corvane (" + duration_text(elapsed_us) + ")";
}

}  // namespace peltra
