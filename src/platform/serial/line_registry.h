// The serial descriptors open in this process, kept where a signal handler can reach them:
// whatever way the program ends, the lines are hung up (DTR and RTS dropped) and closed.
#pragma once

#include <sys/types.h>

namespace peltra {

// Records an open line; false when the table is full.
bool register_line_fd(int fd);
void forget_line_fd(int fd);
// True when a recorded descriptor is this character device.
bool line_device_open(dev_t device);

// Drops DTR and RTS, discards unsent output and closes every recorded line. Only
// async-signal-safe calls (ioctl, tcflush, close), for use from a signal handler.
void hang_up_lines_now();

}  // namespace peltra
