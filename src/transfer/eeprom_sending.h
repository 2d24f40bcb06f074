// The sending of an EEPROM dump file once the device is in its load mode: every character
// paced, every line end as CR LF, the bytes loaded counted on row 24, and the abort.
#pragma once

#include <cstdint>

#include "link/transfer_frame.h"
#include "transfer/file_characters.h"

namespace peltra {

// Every record but the end record carries this many data bytes.
constexpr uint64_t record_data_bytes = 32;

// Counts are 64-bit: the total of a large image must never wrap round to a small number.
struct EepromDownload {
    FileCharacters file;
    uint64_t bytes_expected = 0;
    uint64_t bytes_loaded = 0;
};

// Sends current_file from its start to its end, or until F10 aborts the load or a wait
// times out (handled already: nothing more may be sent).
TransferEnd send_eeprom_file(EepromDownload& download);

// The count on row 24, right-aligned to end at column 7, one blank before the '/'.
void show_bytes_loaded(uint64_t count);

}  // namespace peltra
