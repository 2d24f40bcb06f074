// The platform's share of the program's state, each piece kept in the room it belongs to
// (the screen, the windows, the keys, the ports and their paths, the open files, the file
// search, the signals a command received): put back as at program start by one call, which
// the program's own reset makes.
#pragma once

namespace peltra {

// Blank screen, no window, no key queued, every port closed and its path as the
// environment gives it, no file open, no file search under way, no signal received.
void reset_platform();

}  // namespace peltra
