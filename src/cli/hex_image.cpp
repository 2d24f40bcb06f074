/*
 * Spreads image records over an array with one cell an address, and compares two such arrays. Both
 * sides pass through take_record, so a cell means the same for the file and for the dump, and -1
 * stays apart from the byte values 0 to 255.
 */
#include "cli/hex_image.h"

#include <cstdio>

namespace peltra {

namespace {

constexpr uint32_t differences_named = 5;

std::string byte_text(int16_t byte) {
    if (byte < 0) return "--";
    char text[8];
    std::snprintf(text, sizeof text, "%02X", static_cast<unsigned>(byte));
    return text;
}

}  // namespace

void take_record(const ImageRecord& record, HexImage& image) {
    // Each address must lie below eeprom_size, the length of bytes. A later record replaces an
    // earlier byte at the same address, which byte_count counts once.
    for (uint32_t i = 0; i < record.data.size(); ++i) {
        uint32_t address = record.address + i;
        int16_t& cell = image.bytes[address];
        if (cell < 0) ++image.byte_count;
        cell = record.data[i];
        if (address > image.highest) image.highest = address;
    }
}

HexImage read_dump_image(std::string_view dump) {
    HexImage image;
    FileCheck ignored;
    EepromImageReader reader(TextCharacters(dump), ignored);
    ImageRecord record;
    while (reader.next(record))
        take_record(record, image);
    return image;
}

VerifyResult compare_images(const HexImage& file, const HexImage& device) {
    VerifyResult result;
    for (uint32_t address = 0; address < eeprom_size; ++address) {
        int16_t wanted = file.bytes[address];
        if (wanted < 0) continue;
        ++result.compared;
        int16_t found = device.bytes[address];
        if (found == wanted) continue;
        // Counted before the limit is tested: with 8 differences, different ends at 8 while the
        // text names the first 5.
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
