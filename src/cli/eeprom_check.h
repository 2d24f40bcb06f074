// The check of an EEPROM image before download-eeprom sends it, and its dry run: the file
// read through the download's own reader, every problem told on stderr as
// FILE:LINE:COLUMN: error: text (or warning:), and for the dry run what the download would
// send on stdout.
#pragma once

#include <string>
#include <vector>

#include "cli/hex_image.h"
#include "transfer/held_image.h"

namespace peltra {

// Reads current_file (named file) through, tells its problems and rewinds it. What is to be
// sent is held in held; the records' bytes go into image when given (a verify's side of the
// comparison). False when the file must not be sent: an error in it (strict: or a warning),
// or a read error; the outcome is then said (exit 2 in status).
bool eeprom_file_checked(const std::string& file, bool strict, ImageSummary& summary,
                         HeldImage& held, HexImage* image, int& status);

// What the download would send: data bytes, records, lowest and highest address, then one
// line for each kind of record not sent and why.
std::vector<std::string> image_summary_lines(const std::string& file, const ImageSummary& summary);

}  // namespace peltra
