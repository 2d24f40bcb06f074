// Terminal devices that are no serial port to take over, known by their device numbers so
// that any name for them (a symlink, /dev/serial/by-id) is recognised.
#pragma once

#include <sys/types.h>

#include <string>

namespace peltra {

// Where the device files and the kernel's device tree are: $PELTRA_DEV_ROOT and
// $PELTRA_SYS_ROOT when set (tests build small trees of their own), else /dev and /sys.
std::string device_root();
std::string sysfs_root();

// The file that names the kernel's console devices, relative to the device root and
// separated by blanks ("tty0 ttyS0"): $PELTRA_CONSOLE_LIST, else class/tty/console/active
// under the sysfs root.
std::string console_list_path();

// True when device is one of the kernel's consoles: the program must not turn the line
// the kernel writes its messages to (and a login may run on) into a 4800-baud raw line.
bool is_system_console(dev_t device);

// True when device is the terminal the program runs in (its standard input, output or
// error, or /dev/tty): reading it as a port would swallow every key the user types.
bool is_own_terminal(dev_t device);

}  // namespace peltra
