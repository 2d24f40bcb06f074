// The two primitives through which every operation talks to the device, and the opening of
// the port they use.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/base/serial_status.h"

namespace peltra {

// The one block that holds the serial queues, obtained at the first call and never
// released, as the serial kit keeps its queues in it.
uint8_t* obtain_serial_buffer();

// Opens the port on serial_buffer and sets 4800 baud, 8 data bits, no parity, 1 stop bit,
// no handshake; the status of the open (done when the port is open).
[[nodiscard]] SerialStatus open_and_configure_port(int port);

// Sends one byte on the active port; a byte the full transmit queue refuses is lost.
// Returns 0 always.
int send_byte(uint8_t byte);

// Takes one received byte and shows it in the selected window (bright white while
// capture_on, not at all while screen_echo_off). Returns the byte widened with its sign
// (0x80..0xFF become negative), or 0 when none was waiting: a received NUL cannot be told
// from nothing.
int16_t poll_port();

// How many received bytes wait on the active port for poll_port; 0 when it is not open.
[[nodiscard]] int bytes_waiting();

// Connects the active port again when its server closed the connection, which happens
// only at the user's act (a key in terminal mode, a transfer chosen); true when it had been
// so closed, whatever the new try gave.
bool reconnect_closed_port();

// Sends a byte the user typed, which is not to be lost as a paced transfer's bytes may be:
// while the line's buffer is full (a paste far larger than it, a device that takes nothing
// for a while) it waits for the line, handing every byte received meanwhile to
// take_received (which takes it with poll_port), so a paste goes out whole and in order
// while the device's output keeps flowing. False, the byte unsent, when take_received
// returned false.
bool send_typed_byte(uint8_t byte, const std::function<bool()>& take_received);

}  // namespace peltra
