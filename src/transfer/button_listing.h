// The conversation of a button upload after the count exchange, which the OPTIONS menu's
// transfer and the command both run: the listing of one button or of all, stored in
// current_file up to the device's "Ok".
#pragma once

#include <cstdint>

#include "link/transfer_frame.h"

namespace peltra {

// The request (ESC 'M' CR for all buttons, ESC 'B', the entry, '?' and CR for one), then
// the listing into current_file with capture_on set, until the first 'k' and the LF after
// it. F10 aborts it: spaces are then sent until the device falls silent, and fell_silent
// (when given) is set false when it never did. capture_on is left set and current_file open
// (unless a time-out closed it) for the caller to end.
TransferEnd upload_listing(int16_t selected_button, const char* entry, bool* fell_silent = nullptr);

}  // namespace peltra
