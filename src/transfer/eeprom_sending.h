// The conversation of an EEPROM dump download, which the OPTIONS menu's transfer and the
// command both run once the device has answered the greeting and current_file is open: the
// file's records counted, the load command, then every character paced, every line end as
// CR LF, the bytes loaded counted on row 24, and the abort.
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

// The data bytes the records of current_file carry (32 for each ':' but the end record's);
// the file is read through and rewound.
uint64_t count_expected_bytes();

// ESC 'I' CR, and the two lines with which the device answers when it is ready to load.
// False on a time-out (handled already).
bool send_load_command();

// Sends current_file from its start to its end, or until F10 aborts the load or a wait
// times out (handled already: nothing more may be sent).
TransferEnd send_eeprom_file(EepromDownload& download);

// The count on row 24, right-aligned to end at column 7, one blank before the '/'.
void show_bytes_loaded(uint64_t count);

}  // namespace peltra
