// The data bytes that an EEPROM image puts at each address, for the verify of a download:
// the file's records on one side, the device's dump on the other, both read by the
// download's own reader.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/eeprom_image.h"

namespace peltra {

struct HexImage {
    // The byte at each address, or -1 where no record put one.
    std::vector<int16_t> bytes = std::vector<int16_t>(eeprom_size, -1);
    uint32_t byte_count = 0;  // addresses that hold a byte
    uint32_t highest = 0;     // the highest address that holds one (when byte_count > 0)
};

// Puts a record's data at its addresses.
void take_record(const ImageRecord& record, HexImage& image);

// The good data records of a dump as the upload stored it, up to its end record; damaged or
// cut lines, which the upload has counted, leave their bytes unknown.
HexImage read_dump_image(std::string_view dump);

struct VerifyResult {
    uint32_t compared = 0;          // the file's bytes
    uint32_t different = 0;         // those the device holds otherwise, or did not send
    std::string first_differences;  // "0x0040: file 12, device 13; ..." for the first few
};

// Compares every byte of file with the device's byte at the same address; a byte the
// device did not send shows as "--".
VerifyResult compare_images(const HexImage& file, const HexImage& device);

}  // namespace peltra
