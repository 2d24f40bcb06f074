#include "frame/port_io.h"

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
    if (take_port_byte(active_port, byte, left, events) != serial_done) return 0;
    if (!screen_echo_off) write_window_char(byte, capture_on ? 15 : -1, -1);
    return static_cast<int8_t>(byte);
}

}  // namespace peltra
