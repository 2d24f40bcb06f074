// Whether a serial port can be used now, told without opening it.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/base/serial_status.h"

namespace peltra {

// The processes (other than this one) that hold character devices: by a lock on the
// device file (/proc/locks) or by having it open (/proc/*/fd, as far as this user may
// look). Taken once for a whole list of ports.
class DeviceHolders {
  public:
    DeviceHolders();
    // True when some process holds the device file of st; pid is then one of them, or 0
    // when the lock does not tell and no open file was seen.
    bool held(const struct stat& st, int& pid) const;

  private:
    struct Lock {
        unsigned major, minor;
        ino_t inode;
        int pid;
    };
    struct OpenDevice {
        dev_t device;
        int pid;
    };
    std::vector<Lock> locks_;
    std::vector<OpenDevice> open_;
};

// The kernel's entry of a character device: /sys/dev/char/MAJOR:MINOR under the sysfs root
// (a link into its device tree), whether or not the kernel has one.
std::string sysfs_char_device(dev_t device);

// The state of the file at path: none when open_port would take it, else its refusal,
// in the order an open meets them (missing, not a terminal, the program's own terminal,
// the system console, permission, in use). present false: the kernel knows the device
// has no hardware (a ttyS without a UART).
[[nodiscard]] SerialRefusal port_usage(const std::string& path, bool present,
                                       const DeviceHolders& holders, int& pid);

}  // namespace peltra
