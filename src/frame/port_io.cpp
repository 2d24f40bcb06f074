#include "frame/port_io.h"

#include <memory>

#include "frame/frame.h"
#include "frame/program_state.h"
#include "platform/serial/serial.h"
#include "platform/screen/windows.h"

namespace peltra {

uint8_t* obtain_serial_buffer() {
    static auto block = std::make_unique<uint8_t[]>(serial_buffer_size);
    return block.get();
}

int open_and_configure_port(int port) {
    int status =
        open_port(port, receive_queue_size, transmit_queue_size, 0, 0, program.serial_buffer);
    if (status != 0) return status;
    set_line_option(port, 1, 6);
    set_line_option(port, 2, 0);
    set_line_option(port, 3, 3);
    set_line_option(port, 4, 0);
    set_line_option(port, 9, 0);
    return 0;
}

int send_byte(uint8_t byte) {
    send_port_byte(program.active_port, byte);
    return 0;
}

int16_t poll_port() {
    uint8_t byte;
    int left;
    uint16_t events;
    int status = take_port_byte(program.active_port, byte, left, events);
    note_port_presence();
    if (status != serial_done) return 0;
    if (!program.screen_echo_off) write_window_char(byte, program.capture_on ? 15 : -1, -1);
    return static_cast<int8_t>(byte);
}

bool send_typed_byte(uint8_t byte, const std::function<bool()>& take_received) {
    while (send_port_byte(program.active_port, byte) == serial_transmit_full) {
        wait_port_room(program.active_port);
        int count = 0;
        uint16_t events;
        port_status(program.active_port, count, events);
        for (; count > 0; --count) {
            if (!take_received()) return false;
        }
    }
    return true;
}

}  // namespace peltra
