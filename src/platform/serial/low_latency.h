// The serial driver's low-latency flag. Every paced byte waits for its echo, so whatever
// the driver holds a received byte back is paid once per byte: a USB adapter that gathers
// input for 16 ms (the FTDI default) turns a 4.2 ms paced byte at 4800 baud into 16 ms or
// more. Asking for low latency at open (the FTDI driver then holds bytes for 1 ms) and
// putting back the driver's own setting at close keeps the adapter's delay off every byte.
// Drivers without the call (a pseudo-terminal) refuse it, and the line is used as it is.
#pragma once

#include <linux/serial.h>

#include <optional>

namespace peltra {

// The call that reads (TIOCGSERIAL) or writes (TIOCSSERIAL) a driver's settings; ioctl
// by default, a recorder in tests. 0 when done.
using SerialInfoCall = int (*)(int fd, unsigned long request, serial_struct* info);
extern SerialInfoCall serial_info_call;

// Sets the low-latency flag of fd's driver when it is not set yet. Returns the settings to
// put back at close, or nothing when nothing was changed (already set, or refused).
std::optional<serial_struct> request_low_latency(int fd);
// Puts the settings back; a refusal (the device has gone) is ignored.
void restore_latency(int fd, const serial_struct& before);

}  // namespace peltra
