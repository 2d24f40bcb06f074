#include "frame/port_io.h"

#include <memory>

#include "frame/frame.h"
#include "frame/program_state.h"
#include "platform/screen/windows.h"
#include "platform/serial/serial.h"

namespace peltra {

namespace {

// 4800 baud (speed code 6), no parity, 8 data bits (code 3), 1 stop bit, no CTS handshake:
// (option, value) in the order they are set.
constexpr int line_settings[][2] = {{1, 6}, {2, 0}, {3, 3}, {4, 0}, {9, 0}};

}  // namespace

uint8_t* obtain_serial_buffer() {
    static auto block = std::make_unique<uint8_t[]>(serial_buffer_size);
    return block.get();
}

SerialStatus open_and_configure_port(int port) {
    SerialStatus status =
        open_port(port, receive_queue_size, transmit_queue_size, 0, 0, program.serial_buffer);
    if (status != SerialStatus::done) return status;
    // A refused option is not reported: the port is used with whatever settings it then has.
    for (const auto& [option, value] : line_settings)
        (void)set_line_option(port, option, value);
    return SerialStatus::done;
}

int send_byte(uint8_t byte) {
    // A byte the full transmit queue refuses is lost: the paced exchanges miss its answer.
    (void)send_port_byte(program.active_port, byte);
    return 0;
}

int16_t poll_port() {
    uint8_t byte;
    int left;
    uint16_t events;
    SerialStatus status = take_port_byte(program.active_port, byte, left, events);
    note_port_presence();
    if (status != SerialStatus::done) return 0;
    if (!program.screen_echo_off) write_window_char(byte, program.capture_on ? 15 : -1, -1);
    return static_cast<int8_t>(byte);
}

bool reconnect_closed_port() {
    bool closed = reconnect_port(program.active_port);
    note_port_presence();
    return closed;
}

bool send_typed_byte(uint8_t byte, const std::function<bool()>& take_received) {
    while (send_port_byte(program.active_port, byte) == SerialStatus::transmit_full) {
        wait_port_room(program.active_port);
        for (int count = bytes_waiting(); count > 0; --count) {
            if (!take_received()) return false;
        }
    }
    return true;
}

int bytes_waiting() {
    int count = 0;
    uint16_t events;
    // Only a port that is not open gives a failure, and the count then stays 0.
    (void)port_status(program.active_port, count, events);
    return count;
}

}  // namespace peltra
