// The OPTIONS menu and its dispatch.
#pragma once

#include <cstdint>

namespace peltra {

// Opens the port and sets 4800 baud, 8 data bits, no parity, 1 stop bit, no handshake;
// the status of the open (0 when the port is open).
int open_and_configure_port(int port);

// Carries out an option: 0 when the value is no option (after the error beep), non-zero
// after an option ran (the menu is then redrawn).
int run_menu_option(int16_t option);

// Draws the menu and runs options until option 0 clears menu_running.
void menu_loop();

}  // namespace peltra
