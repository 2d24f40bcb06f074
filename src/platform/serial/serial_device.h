// A serial line on a termios device file (a UART, a USB adapter, or a pseudo-terminal in
// tests). The device runs raw, 8-bit clean, CLOCAL (modem status lines are not watched),
// with no flow control until option 9 asks for CTS; DTR and RTS are raised while it is
// open and dropped at close. Reads and writes never block, but for read_waiting, which reads
// through a second, blocking description of the device, timed by the terminal's VTIME.
#pragma once

#include <linux/serial.h>

#include <memory>
#include <optional>

#include "platform/base/host.h"

namespace peltra {

class SerialDevice : public SerialLine {
  public:
    // Opens and sets up the device and asks its driver for low latency; refusal is none
    // then. Refused (null, refusal set) when the file is missing, cannot be opened
    // (permission apart), is not a terminal, is the terminal the program runs in, is the
    // system console while refuse_console is set, is open already in this process, or is
    // locked by another process (an exclusive flock, which this line then holds).
    [[nodiscard]] static std::unique_ptr<SerialDevice> open(const char* path,
                                                            SerialRefusal& refusal,
                                                            bool refuse_console = false);
    ~SerialDevice() override;
    SerialDevice(const SerialDevice&) = delete;
    SerialDevice& operator=(const SerialDevice&) = delete;

    // Applies the option with TCSANOW (input already waiting is kept) and reads the
    // setting back: refused when the device did not take it.
    [[nodiscard]] SerialStatus set_line_option(int option, int value) override;
    // A device that has gone away (hang-up, end of file, EIO, ENXIO) reads as silent,
    // refuses every byte and reports gone().
    size_t read_some(uint8_t* data, size_t size) override;
    bool write_byte(uint8_t byte) override;
    bool gone() const override { return hung_up_; }

    // -1 once the device has hung up (its descriptor would report ready forever and turn
    // every wait into a spin).
    int wait_descriptor() const override { return hung_up_ ? -1 : fd_; }
    void note_poll_events(short revents) override;
    bool take_sent() override {
        bool sent = sent_;
        sent_ = false;
        return sent;
    }
    bool sent() const override { return sent_; }
    long read_waiting(uint8_t* data, size_t size) override;

  private:
    explicit SerialDevice(int fd);

    int fd_;
    int waiting_fd_;  // -1 when the device could not be opened a second time
    std::optional<serial_struct> latency_before_;
    bool hung_up_ = false;
    bool sent_ = false;
};

}  // namespace peltra
