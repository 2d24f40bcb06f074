// The first half of the button upload: how many buttons the device has, and which of
// them (or all) the user wants.
#pragma once

#include <cstdint>

namespace peltra {

// The entry text: at most 19 typed characters and the terminator.
constexpr int button_entry_size = 20;
constexpr int16_t all_buttons = -1;

// Asks the device for its number of buttons (ESC 'N', CR) without echo and shows it on
// row 9. Leaves screen_echo_off set. False on a time-out (already handled).
bool request_button_count(int16_t& button_count);

// True, with selected set, when entry is made only of digits and names a button from 0 to
// button_count - 1.
bool parse_button_number(const char* entry, int16_t button_count, int16_t& selected);

// Asks on row 12 until the entry is empty (all_buttons) or a button number made of
// digits only and below button_count; every other entry gets the error beep. The typed
// text is left in entry, as the device is to receive it.
int16_t choose_button(int16_t button_count, char (&entry)[button_entry_size]);

}  // namespace peltra
