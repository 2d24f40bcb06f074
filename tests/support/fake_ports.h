// A small machine's serial ports in a temporary folder, made the device and sysfs roots
// (PELTRA_DEV_ROOT, PELTRA_SYS_ROOT) while the object lives. The device files are links
// to pseudo-terminals, so they are real terminals whose holders /proc can tell:
//
//   ttyUSB0  an FTDI adapter (ftdi_sio, 0403:6001, "FTDI", "FT232R USB UART", A1B2C3), also
//            reached by serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0; free
//   ttyACM0  an Arduino (cdc_acm, 2341:0043), whose manufacturer string carries an escape
//            sequence; opened and locked by another process (locker_pid)
//   ttyS0    a UART (serial8250) that carries the kernel's console
//   ttyS1    a ttyS without a UART (type 0): no port
//   tty5     a virtual console: no serial port
#pragma once

#include <sys/types.h>

#include <string>

namespace peltra::testing {

class FakePorts {
  public:
    FakePorts();
    ~FakePorts();
    FakePorts(const FakePorts&) = delete;
    FakePorts& operator=(const FakePorts&) = delete;

    // The path of a device file in the fake /dev ("ttyUSB0", "serial/by-id/...").
    std::string dev(const std::string& name) const { return root_ + "/dev/" + name; }
    std::string sys(const std::string& name) const { return root_ + "/sys/" + name; }
    pid_t locker_pid() const { return locker_; }

  private:
    void add_tty(const std::string& name, const std::string& device, const std::string& driver);
    void open_terminal(const std::string& name);

    std::string root_;
    int masters_[3] = {-1, -1, -1};
    int slaves_[3] = {-1, -1, -1};
    pid_t locker_ = -1;
};

}  // namespace peltra::testing
