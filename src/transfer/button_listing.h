// The conversation of a button upload after the count exchange, which the OPTIONS menu's
// transfer and the command both run: the listing of one button or of all, stored in
// current_file up to the device's "Ok". The read-back of a program download runs the same
// listing of one button into memory.
#pragma once

#include <cstdint>
#include <string>

#include "link/transfer_frame.h"

namespace peltra {

// No button holds more; a line that keeps talking past this ends the listing as a time-out.
constexpr size_t listing_limit = 4 * 1024 * 1024;

// The request (ESC 'M' CR for all buttons, ESC 'B', the entry, '?' and CR for one), then
// the listing into current_file with capture_on set, until the first 'k' and the LF after
// it. F10 aborts it: spaces are then sent until the device falls silent, and fell_silent
// (when given) is set false when it never did. capture_on is left set and current_file open
// (unless a time-out closed it) for the caller to end.
TransferEnd upload_listing(int16_t selected_button, const char* entry, bool* fell_silent = nullptr);

// The listing of the button entry names (digits), without its CR bytes, up to and
// including the 'k' of its "Ok"; the LF after the 'k' is taken too. F10 aborts as above.
TransferEnd read_button_listing(const char* entry, std::string& listing);

}  // namespace peltra
