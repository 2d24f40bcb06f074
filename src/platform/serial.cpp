/*
 * Buffers received bytes for two serial ports in rings placed in memory the caller supplies. Bytes
 * move from the line into the ring with fill_ring and leave it one at a time through
 * take_port_byte, which waits one idle moment when both are empty. Sending bypasses the ring. The
 * port opened last is the one the idle wait watches, through watched_serial_line and
 * received_bytes_queued.
 */
#include "platform/serial.h"

#include <algorithm>
#include <array>
#include <memory>

#include "platform/host.h"
#include "platform/idle.h"
#include "platform/serial_lines.h"

namespace peltra {

namespace {

struct Port {
    std::unique_ptr<SerialLine> line;
    // The caller's memory, not freed here; it must stay valid until the port is closed.
    uint8_t* ring = nullptr;
    size_t ring_size = 0;
    size_t head = 0;  // oldest byte
    size_t count = 0;
};

std::array<Port, 2> ports;
int last_opened = 0;

// Null for a closed port as well as a wrong number, so last_opened 0 simply finds none.
Port* open_port_for(int port) {
    if (port != 1 && port != 2) return nullptr;
    Port& p = ports[port - 1];
    return p.line ? &p : nullptr;
}

// Moves what the line has delivered into the ring, no more than the ring has room for: the
// rest waits in the kernel until the program has taken bytes (a pseudo-terminal holds its
// writer back meanwhile). Reading on past a full ring would throw received bytes away while
// the kernel could still have kept them.
void fill_ring(Port& p) {
    while (p.count < p.ring_size) {
        size_t tail = (p.head + p.count) % p.ring_size;
        // One read cannot cross the ring's end. With size 8, head 6 and count 0 the first read
        // asks for 2 bytes at 6, the next for 6 bytes at 0.
        size_t room = std::min(p.ring_size - p.count, p.ring_size - tail);  // up to the wrap
        size_t got = p.line->read_some(p.ring + tail, room);
        p.count += got;
        // A short read means the line has nothing more for now.
        if (got < room) break;
    }
}

bool take_from_ring(Port& p, uint8_t& byte) {
    if (p.count == 0) return false;
    byte = p.ring[p.head];
    p.head = (p.head + 1) % p.ring_size;
    --p.count;
    return true;
}

}  // namespace

int open_port(int port, int receive_size, int transmit_size, int, int, uint8_t* buffer) {
    if ((port != 1 && port != 2) || ports[port - 1].line || buffer == nullptr ||
        receive_size <= 0 || transmit_size < 0) {
        return serial_failure;
    }
    int status = serial_failure;
    auto line = host().open_serial(port, status);
    // A host that gives no line but leaves status at 0 must not look like success.
    if (!line) return status != 0 ? status : serial_failure;
    ports[port - 1] = Port{std::move(line), buffer, static_cast<size_t>(receive_size)};
    last_opened = port;
    return serial_done;
}

int set_line_option(int port, int option, int value) {
    Port* p = open_port_for(port);
    return p ? p->line->set_line_option(option, value) : serial_failure;
}

int close_port(int port) {
    if (!open_port_for(port)) return serial_failure;
    ports[port - 1] = Port{};
    // The watch passes to the other port if that is open: 3 - port turns 1 into 2 and 2 into 1.
    if (last_opened == port) last_opened = open_port_for(3 - port) ? 3 - port : 0;
    return serial_done;
}

int send_port_byte(int port, uint8_t byte) {
    Port* p = open_port_for(port);
    if (!p) return serial_failure;
    return p->line->write_byte(byte) ? serial_done : serial_transmit_full;
}

int take_port_byte(int port, uint8_t& byte, int& left, uint16_t& events) {
    Port* p = open_port_for(port);
    if (!p) return serial_failure;
    // Bytes already in the ring are handed out before the line is read again.
    if (p->count == 0) fill_ring(*p);
    if (p->count == 0) {
        idle_wait();
        fill_ring(*p);
    }
    events = 0;
    // With no byte, byte and left keep the caller's values.
    if (!take_from_ring(*p, byte)) return serial_no_byte;
    left = static_cast<int>(p->count);
    return serial_done;
}

int port_status(int port, int& count, uint16_t& events) {
    Port* p = open_port_for(port);
    if (!p) return serial_failure;
    fill_ring(*p);
    count = static_cast<int>(p->count);
    events = 0;
    return serial_done;
}

int flush_port_input(int port) {
    Port* p = open_port_for(port);
    if (!p) return serial_failure;
    p->head = 0;
    p->count = 0;
    uint8_t discarded[512];
    // A full buffer may mean more is waiting: 1100 bytes go in reads of 512, 512 and 76, and the
    // short one ends the loop.
    while (p->line->read_some(discarded, sizeof discarded) == sizeof discarded) {
    }
    return serial_done;
}

void close_all_ports() {
    for (Port& p : ports)
        p = Port{};
    last_opened = 0;
}

SerialLine* watched_serial_line() {
    Port* p = open_port_for(last_opened);
    return p ? p->line.get() : nullptr;
}

bool received_bytes_queued() {
    Port* p = open_port_for(last_opened);
    // Looks at the ring only; bytes still in the kernel do not count.
    return p && p->count > 0;
}

}  // namespace peltra
