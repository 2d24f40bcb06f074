// --only-changed: before a download, what the device already holds is read back, and only
// what differs from the checked file is sent. An EEPROM image is compared by 32-byte block,
// over the bytes the file covers; a button program by button, each the file defines listed
// back as the verify lists it. This relies on the device writing only the records and
// buttons it receives and leaving the rest, as an Intel HEX loader does.
#pragma once

#include <cstdint>
#include <string>

#include "cli/eeprom_verify.h"
#include "transfer/held_image.h"

namespace peltra {

// Reads the device's EEPROM up to the image's last block and keeps in image only the blocks
// whose bytes the device does not hold already. done: image holds those; bad_records
// counts the dump's lines that were no good record (nothing may be sent then). An image
// without data reads nothing.
ReadBack keep_changed_blocks(HeldImage& image, unsigned& bad_records);

// "1,024"
std::string grouped(uint64_t count);
// "1 record", "1,024 records"
std::string counted(uint64_t count, const std::string& what);
// "2 min 49 s", "41 s"
std::string duration_text(uint64_t elapsed_us);

// "IMAGE.CVE: 3 of 1,024 records differed and were sent; 1,021 already on the Corvane
// (2 min 49 s)"; what names the units ("records", "buttons").
std::string changed_outcome(const std::string& file, const char* what, unsigned sent,
                            unsigned total, uint64_t elapsed_us);

}  // namespace peltra
