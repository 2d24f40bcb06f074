// The verify of an EEPROM download: once the load is done, the device's EEPROM read back
// with the upload's own conversation into memory, up to the file's highest address only,
// and compared byte by byte with the file's records.
#pragma once

#include <string>

#include "cli/hex_image.h"

namespace peltra {

enum class ReadBack { done, no_answer, timed_out, stopped };

// Greets the device, asks for its dump and takes it into memory until the record holding
// highest has come, then stops the device with spaces as F10 does. done: device holds the
// dump's good records, bad_records how many lines were no good record. stopped: F10 (a
// signal) ended it first.
ReadBack read_device_image(uint32_t highest, HexImage& device, unsigned& bad_records);

// Once a load is done: the device's dump up to image.highest, compared. done: result holds
// the comparison.
ReadBack read_back_and_compare(const HexImage& image, VerifyResult& result);

}  // namespace peltra
