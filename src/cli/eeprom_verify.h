// The verify of an EEPROM download: once the load is done, the device's EEPROM read back
// with the upload's own conversation into memory, up to the file's highest address only,
// and compared byte by byte with the file's records.
#pragma once

#include <string>

#include "cli/hex_image.h"

namespace peltra {

enum class ReadBack { done, no_answer, timed_out, stopped };

// Greets the device again, asks for its dump and takes it until the record holding
// image.highest has come, then stops the device with spaces as F10 does. done: result
// holds the comparison. stopped: F10 (a signal) ended it first.
ReadBack read_back_and_compare(const HexImage& image, VerifyResult& result);

}  // namespace peltra
