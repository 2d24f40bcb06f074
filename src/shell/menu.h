// The OPTIONS menu and its dispatch.
#pragma once

#include <cstdint>

namespace peltra {

// Carries out an option: 0 when the value is no option (after the error beep), non-zero
// after an option ran (the menu is then redrawn).
int run_menu_option(int16_t option);

// Draws the menu and runs options until option 0 clears menu_running.
void menu_loop();

}  // namespace peltra
