// The serial kit: COM1 and COM2 with a receive queue per open port, held in the buffer the
// caller gives to open_port. Every operation gives a SerialStatus; open_port's failures
// carry the port's refusal (serial_status.h).
//
// The receive queue is a ring filled from the host's line by non-blocking reads whenever
// the program asks for a byte or a count (just after a byte went out, by the wait's own read
// of its answer), never past its size: bytes beyond it wait in the kernel's own buffer of
// the line, which is where a UART's overruns happen. Line events are
// not reported (always 0). The transmit queue is the kernel's: a byte the line will not take
// at once gives transmit_full and is lost.
//
// A device that goes away (unplugged: the line hangs up or reports an error) is closed at
// once, and the port stays open for the program: bytes already in the ring can still be
// taken, bytes sent are dropped (done, as on a line with nothing at the far end), and
// about once a second the port's path is opened again. When it opens, the line options set
// before are set again and the port carries on.
#pragma once

#include <cstdint>

#include "platform/base/serial_status.h"

namespace peltra {

[[nodiscard]] SerialStatus open_port(int port, int receive_size, int transmit_size, int irq,
                                     int address, uint8_t* buffer);
[[nodiscard]] SerialStatus set_line_option(int port, int option, int value);
[[nodiscard]] SerialStatus close_port(int port);
[[nodiscard]] SerialStatus send_port_byte(int port, uint8_t byte);
[[nodiscard]] SerialStatus take_port_byte(int port, uint8_t& byte, int& left, uint16_t& events);
[[nodiscard]] SerialStatus port_status(int port, int& count, uint16_t& events);
[[nodiscard]] SerialStatus flush_port_input(int port);

// True while the open port's device is away.
[[nodiscard]] bool port_away(int port);
// True while the open port is away because its server closed the connection: it is not
// connected again by itself (the close may have handed the port to another client, which
// a new connection would throw off), only by reconnect_port, at the user's act.
[[nodiscard]] bool port_closed_by_server(int port);
// Connects such a port again and waits (as open_port does) until it is made or fails; a
// failed one stays closed. False when the port was not closed by its server.
bool reconnect_port(int port);
// After transmit_full: waits (blocking, the screen drawn first) until the port's line may take
// a byte or has received one, or a moment passes. Returns at once while the device is away.
void wait_port_room(int port);

// Closes every port (program end, and a fresh start in tests).
void close_all_ports();

}  // namespace peltra
