// The data bytes that Intel HEX record lines put at each address of the EEPROM, for the
// verify of a download: the file's records on one side, the device's dump on the other.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/hex_record.h"

namespace peltra {

struct HexImage {
    // The byte at each address, or -1 where no record put one.
    std::vector<int16_t> bytes = std::vector<int16_t>(hex_address_space, -1);
    uint32_t byte_count = 0;  // addresses that hold a byte
    uint32_t highest = 0;     // the highest address that holds one (when byte_count > 0)
};

// Takes the data records of text, lines ended by LF or CR LF, up to the end record, a
// Ctrl-Z or the end of the text; empty lines are skipped. A line that is not a good data or
// end record (read_hex_record) is left out when bad_lines_skipped (a dump, whose damaged
// or cut records the upload has counted); otherwise it gives false, with error naming it.
bool parse_hex_records(std::string_view text, bool bad_lines_skipped, HexImage& image,
                       std::string& error);

struct VerifyResult {
    uint32_t compared = 0;          // the file's bytes
    uint32_t different = 0;         // those the device holds otherwise, or did not send
    std::string first_differences;  // "0x0040: file 12, device 13; ..." for the first few
};

// Compares every byte of file with the device's byte at the same address; a byte the
// device did not send shows as "--".
VerifyResult compare_images(const HexImage& file, const HexImage& device);

}  // namespace peltra
