// The program: start-up, the OPTIONS menu loop and the exit sequence.
#pragma once

namespace peltra {

// Runs the program from start-up to its end (option 0, or the no-port message). Returns
// when the program ends, with the port closed and the screen cleared; the caller puts the
// user's terminal back. False when it ended because no port could be used.
bool run_peltra();

// A port across the network may take seconds to connect: meanwhile the title bar and a line
// alone on the screen name the port, and F10 gives it up. Nothing for a device.
void show_connecting(int port);

}  // namespace peltra
