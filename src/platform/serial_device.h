// A serial line on a termios device file (a UART, a USB adapter, or a pseudo-terminal in
// tests). The device runs raw, 8-bit clean, CLOCAL (modem status lines are not watched),
// with no flow control until option 9 asks for CTS; DTR and RTS are raised while it is
// open and dropped at close. Reads and writes never block.
#pragma once

#include <memory>

#include "platform/host.h"

namespace peltra {

// Why open_serial_device refused; all non-zero, none equal to the serial kit's 7 or 10.
constexpr int serial_no_such_device = 2;
constexpr int serial_not_a_terminal = 3;
constexpr int serial_cannot_open = 4;
constexpr int serial_in_use = 5;
constexpr int serial_open_here = 6;
constexpr int serial_setup_failed = 8;

// The device file of COM port 1 or 2: $PELTRA_COM1 or /dev/ttyS0, $PELTRA_COM2 or
// /dev/ttyS1. Null for other ports.
const char* serial_port_path(int port);

class SerialDevice : public SerialLine {
  public:
    // Opens and sets up the device. Refused (null, status set) when the file is missing,
    // cannot be opened, is not a terminal, is open already in this process, or is locked
    // by another process (an exclusive flock, which this line then holds).
    static std::unique_ptr<SerialDevice> open(const char* path, int& status);
    ~SerialDevice() override;
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // Applies the option with TCSANOW (input already waiting is kept) and reads the
    // setting back: refused when the device did not take it.
    int set_line_option(int option, int value) override;
    // A device that has gone away (hang-up, EIO) reads as silent.
    size_t read_some(uint8_t* data, size_t size) override;
    bool write_byte(uint8_t byte) override;

    // The descriptor to wait on for input, or -1 once the device has hung up (its
    // descriptor would report ready forever and turn every wait into a spin).
    int wait_descriptor() const { return hung_up_ ? -1 : fd_; }
    void mark_hung_up() { hung_up_ = true; }
    // True once after bytes were written: an answer may be on its way.
    bool take_sent() {
        bool sent = sent_;
        sent_ = false;
        return sent;
    }

  private:
    explicit SerialDevice(int fd) : fd_(fd) {}

    int fd_;
    bool hung_up_ = false;
    bool sent_ = false;
};

}  // namespace peltra
