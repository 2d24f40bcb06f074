#include "frame/port_io.h"

#include "frame/frame.h"
#include "frame/program_state.h"
#include "platform/serial.h"
#include "platform/windows.h"

namespace peltra {

int send_byte(uint8_t byte) {
    send_port_byte(active_port, byte);
    return 0;
}

int16_t poll_port() {
    uint8_t byte;
    int left;
    uint16_t events;
    int status = take_port_byte(active_port, byte, left, events);
    note_port_presence();
    if (status != serial_done) return 0;
    if (!screen_echo_off) write_window_char(byte, capture_on ? 15 : -1, -1);
    return static_cast<int8_t>(byte);
}

bool send_typed_byte(uint8_t byte, bool (*take_received)()) {
    while (send_port_byte(active_port, byte) == serial_transmit_full) {
        wait_port_room(active_port);
        int count = 0;
        uint16_t events;
        port_status(active_port, count, events);
        for (; count > 0; --count) {
            if (!take_received()) return false;
        }
    }
    return true;
}

}  // namespace peltra
