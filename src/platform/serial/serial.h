// The serial kit: COM1 and COM2 with a receive queue per open port, held in the buffer the
// caller gives to open_port. Statuses: 0 done, 7 transmit queue full, 10 no received byte
// waiting, anything else a failure.
//
// The receive queue is a ring filled from the host's line by non-blocking reads whenever
// the program asks for a byte or a count, never past its size: bytes beyond it wait in the
// kernel's own buffer of the line, which is where a UART's overruns happen. Line events are
// not reported (always 0). The transmit queue is the kernel's: a byte the line will not take
// at once gives status 7 and is lost.
//
// A device that goes away (unplugged: the line hangs up or reports an error) is closed at
// once, and the port stays open for the program: bytes already in the ring can still be
// taken, bytes sent are dropped (status 0, as on a line with nothing at the far end), and
// about once a second the port's path is opened again. When it opens, the line options set
// before are set again and the port carries on.
#pragma once

#include <cstdint>

namespace peltra {

constexpr int serial_done = 0;
constexpr int serial_transmit_full = 7;
constexpr int serial_no_byte = 10;
constexpr int serial_failure = 1;

int open_port(int port, int receive_size, int transmit_size, int irq, int address, uint8_t* buffer);
int set_line_option(int port, int option, int value);
int close_port(int port);
int send_port_byte(int port, uint8_t byte);
int take_port_byte(int port, uint8_t& byte, int& left, uint16_t& events);
int port_status(int port, int& count, uint16_t& events);
int flush_port_input(int port);

// True while the open port's device is away.
bool port_away(int port);
// After status 7: waits (blocking, the screen drawn first) until the port's line may take
// a byte or has received one, or a moment passes. Returns at once while the device is away.
void wait_port_room(int port);

// Closes every port (program end, and a fresh start in tests).
void close_all_ports();

}  // namespace peltra
