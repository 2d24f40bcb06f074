// Terminal devices that are no serial port to take over, known by their device numbers so
// that any name for them (a symlink, /dev/serial/by-id) is recognised.
#pragma once

#include <sys/types.h>

namespace peltra {

// The file that names the kernel's console devices, relative to /dev and separated by
// blanks ("tty0 ttyS0"): $PELTRA_CONSOLE_LIST, else /sys/class/tty/console/active.
const char* console_list_path();

// True when device is one of the kernel's consoles: the program must not turn the line
// the kernel writes its messages to (and a login may run on) into a 4800-baud raw line.
bool is_system_console(dev_t device);

// True when device is the terminal the program runs in (its standard input, output or
// error, or /dev/tty): reading it as a port would swallow every key the user types.
bool is_own_terminal(dev_t device);

}  // namespace peltra
