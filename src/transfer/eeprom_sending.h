// The conversation of an EEPROM dump download, which the OPTIONS menu's transfer and the
// command both run once the device has answered the greeting and current_file is open and
// checked: the load command, then the image's records as the device writes them, every
// character paced and answered by its echo, every line end as CR LF, the bytes loaded
// counted on row 24, the device's "Ok" after the end record, and the abort.
#pragma once

#include <cstdint>
#include <functional>

#include "link/device_refusal.h"
#include "link/transfer_frame.h"
#include "transfer/eeprom_image.h"
#include "transfer/held_image.h"

namespace peltra {

// Counts are 64-bit, as the count on row 24 is shown whatever it holds.
struct EepromDownload {
    uint64_t bytes_expected = 0;  // the data bytes of the records that are sent
    uint64_t bytes_loaded = 0;    // those the device has taken so far
    // After TransferEnd::refused: the record's line and what the device said. After a
    // time-out while the device was saying it (an answer without end: a noisy line), what
    // came; empty otherwise.
    Refusal refusal;
};

// Reads current_file through, its problems into check, what is to be sent into image, each
// record as the reader gives it to each_record when given; then rewinds it.
ImageSummary check_image_file(FileCheck& check, HeldImage& image,
                              const std::function<void(const ImageRecord&)>& each_record = {});

// The menu's check of a chosen file (a SourceCheck), which holds what is to be sent in
// image: empty when it may be sent, else the start of the prompt's message naming the line
// ("Bad Record in Line 3 of").
std::string image_refusal_words(HeldImage& image);

// ESC 'I' CR, and the two lines with which the device answers when it is ready to load.
// False on a time-out (handled already).
bool send_load_command();

// Sends the image from its start until the device has said "Ok" to its end record, or
// until F10 aborts the load, the device refuses a record (nothing more is sent), or a wait
// times out (handled already: nothing more may be sent).
TransferEnd send_eeprom_image(EepromDownload& download, HeldImage& image);

// The count on row 24, right-aligned to end at column 7, one blank before the '/'.
void show_bytes_loaded(uint64_t count);

}  // namespace peltra
