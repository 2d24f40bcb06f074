// Terminal mode: the plain conversation with the device in the active port's window.
#pragma once

namespace peltra {

// Sends every ordinary key, shows every received byte; F1 help, F5 capture, F10 leaves.
// On entry the port window is on the screen; on return it is off the screen.
void terminal_mode();

}  // namespace peltra
