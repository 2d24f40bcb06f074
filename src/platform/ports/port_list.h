// The serial ports of this machine, found without opening any of them: opening a port raises
// DTR and RTS, which resets many boards. What a port is comes from the kernel's device tree
// (sysfs); whether it can be used, from its device file's mode, the user's groups, and the
// locks and open files of the other processes (/proc). The device and sysfs roots are
// those of port_identity.h.
#pragma once

#include <string>
#include <vector>

#include "platform/base/serial_status.h"

namespace peltra {

enum class PortKind {
    configured,  // COM1's or COM2's path, found nowhere else (it may be anything, or missing)
    link,        // a name under serial/by-id
    device,      // ttyUSB, ttyACM, ttyAMA, rfcomm or ttyS with hardware behind it
    network,     // COM1's or COM2's rfc2217:// or socket:// port, never probed here
};

struct SerialPortEntry {
    PortKind kind = PortKind::device;
    std::string path;    // as a user names it
    std::string device;  // the device file it stands for (a link's target), else the path
    std::string com;     // "COM1", "COM2" or "COM1 COM2" when configured with this path
    std::string driver;  // the kernel driver (ftdi_sio, cdc_acm, serial, ...)
    std::string usb_id;  // vendor:product, four hex digits each, for a USB device
    std::string manufacturer;
    std::string product;
    std::string serial;  // the USB device's serial number
    // none (free), or the refusal open_port would meet
    SerialRefusal state = SerialRefusal::none;
    int pid = 0;  // with SerialRefusal::in_use: a process holding it, when one could be found
};

// COM1's and COM2's paths that are not among the others first, then the names under
// serial/by-id, then the devices (by kind, then by number). Texts from sysfs are its own,
// control characters and all: whoever shows them makes them harmless. Sysfs is read only
// from regular files, without waiting, so a FIFO or a device where an attribute should be
// neither holds the listing nor is opened.
[[nodiscard]] std::vector<SerialPortEntry> list_serial_ports();

// "free", or the refusal's reason, with the holder's pid where known:
// "in use by another program (pid 1234)".
[[nodiscard]] std::string port_state_text(const SerialPortEntry& entry);

// Where to look after open_port refused a port for that reason: for a missing port the
// devices found ("ports found: /dev/ttyUSB0, /dev/ttyACM0", or "no serial port found");
// nothing for a network port's refusals, whose reasons name the server's answer; else "see
// peltra list-ports".
[[nodiscard]] std::string serial_refusal_hint(SerialRefusal refusal);

}  // namespace peltra
