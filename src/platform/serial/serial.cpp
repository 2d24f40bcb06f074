#include "platform/serial/serial.h"

#include <algorithm>
#include <array>
#include <memory>

#include "platform/base/host.h"
#include "platform/keys/keyboard.h"

namespace peltra {

namespace {

// How often a port whose device has gone away is looked for again.
constexpr uint64_t reopen_interval_us = 1'000'000;
// How long one wait of a connecting line may last: a name lookup does not wake a wait.
constexpr int connecting_wait_ms = 20;
// Line options are numbered 1 to 9.
constexpr int option_slots = 10;

struct Port {
    bool open = false;
    std::unique_ptr<SerialLine> line;  // null while the device is away
    uint8_t* ring = nullptr;
    size_t ring_size = 0;
    size_t head = 0;  // oldest byte
    size_t count = 0;
    std::array<int, option_slots> options{-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};  // as set
    uint64_t next_reopen_us = 0;
    // The server closed the connection: it is made again only at the user's act (see
    // reconnect_port), since the close may have handed the port to another client.
    bool closed_by_server = false;
};

std::array<Port, 2> ports;
int last_opened = 0;

Port* open_port_for(int port) {
    if (port != 1 && port != 2) return nullptr;
    Port& p = ports[port - 1];
    return p.open ? &p : nullptr;
}

// The open line whose input should end an idle wait: the most recently opened.
SerialLine* watched_serial_line() {
    Port* p = open_port_for(last_opened);
    return p ? p->line.get() : nullptr;
}

bool received_bytes_queued() {
    Port* p = open_port_for(last_opened);
    return p && p->count > 0;
}

// The moment the program finds nothing waiting. The loops of the program keep their shape
// (check the keyboard, poll the port, read the clock), but a poll of the port that finds
// nothing lets the host block briefly until a key or a byte may be there, so an idle loop
// costs almost no CPU and input is still taken the moment it arrives. A key check alone
// never blocks: it also comes between the bytes of a transfer, where nothing is awaited.
//
// A waiting key ends one idle moment at once, since the loop may be about to look at it.
// A key still waiting at the next idle moment is one the program is not taking yet (a
// transfer looks for F10 only at its own points, a block's end for one): the idle moments
// then block on the line and the clock as if no key were there, until the key is taken.
// Otherwise every wait of a transfer would spin while the user's key sat in the queue.
void idle_wait() {
    if (received_bytes_queued()) return;
    if (!keyboard_lets_idle_block()) return;
    host().wait_for_input(watched_serial_line(), idle_wait_ms);
}

// The device has gone: the line is closed at once, which releases its lock and lets go of
// the device file (an adapter whose old file is still held open comes back under another
// name). The port stays open for the program, with whatever the ring holds.
void lose_line(Port& p) {
    p.closed_by_server = p.line->refusal() == SerialRefusal::closed_by_server;
    p.line.reset();
    p.next_reopen_us = host().monotonic_us() + reopen_interval_us;
}

// Opens the port's path again, as configured, so a symlink or a by-id name finds the
// device wherever it comes back; the open takes the lock and raises DTR and RTS, and the
// line options are set as they were. A refusal (the node not there yet, or its group not
// yet set by udev: permission denied, busy) is tried again a second later. A network
// port's connection is made in steps at the waits that follow (line_ready), the options
// going out once it is made.
void reopen(int number, Port& p) {
    p.next_reopen_us = host().monotonic_us() + reopen_interval_us;
    SerialRefusal refusal = SerialRefusal::none;
    p.line = host().open_serial(number, refusal);
    if (!p.line) return;
    for (int option = 1; option < option_slots; ++option) {
        // A refused option goes unreported, as at the first open.
        if (p.options[option] >= 0) (void)p.line->set_line_option(option, p.options[option]);
    }
}

// True when the port has a line to use: a line found gone is closed first, and a port
// without one is reopened when its next try is due.
bool line_ready(int number, Port& p) {
    if (p.line && p.line->gone()) lose_line(p);
    if (!p.line && !p.closed_by_server && host().monotonic_us() >= p.next_reopen_us)
        reopen(number, p);
    if (!p.line) return false;
    if (p.line->ready()) return true;
    if (p.line->gone()) lose_line(p);
    return false;
}

// A line opened in steps (across the network) is waited for here, at the program's waits:
// the screen stays drawn and the keyboard read, and every step has its own time limit. F10
// (a command's signal) gives the line up; other keys typed meanwhile wait their turn. done
// once the line is ready, else its refusal's status.
SerialStatus wait_until_ready(SerialLine& line) {
    while (!line.ready()) {
        if (line.gone()) return refused_status(line.refusal());
        host().keys_pending();
        BiosKey key;
        if (bios_key_waiting(key) && key == extended_key(scan::f10)) {
            bios_wait_key();
            line.abandon();
            continue;
        }
        host().wait_for_input(&line, connecting_wait_ms);
    }
    return SerialStatus::done;
}

// Moves what the line has delivered into the ring, no more than the ring has room for: the
// rest waits in the kernel until the program has taken bytes (a pseudo-terminal holds its
// writer back meanwhile). Reading on past a full ring would throw received bytes away while
// the kernel could still have kept them.
void fill_ring(int number, Port& p) {
    if (!line_ready(number, p)) return;
    while (p.count < p.ring_size) {
        size_t tail = (p.head + p.count) % p.ring_size;
        size_t room = std::min(p.ring_size - p.count, p.ring_size - tail);  // up to the wrap
        size_t got = p.line->read_some(p.ring + tail, room);
        p.count += got;
        if (got < room) break;
    }
    if (p.line->gone()) lose_line(p);
}

// Just after a byte went out, its answer is read by the wait for it, into the ring; false when
// the host did not wait so.
bool read_answer(Port& p) {
    size_t tail = (p.head + p.count) % p.ring_size;
    long got = host().wait_for_answer(*p.line, p.ring + tail, p.ring_size - tail);
    if (got < 0) return false;
    p.count += static_cast<size_t>(got);
    if (p.line->gone()) lose_line(p);
    return true;
}

bool take_from_ring(Port& p, uint8_t& byte) {
    if (p.count == 0) return false;
    byte = p.ring[p.head];
    p.head = (p.head + 1) % p.ring_size;
    --p.count;
    return true;
}

}  // namespace

SerialStatus open_port(int port, int receive_size, int transmit_size, int, int, uint8_t* buffer) {
    if ((port != 1 && port != 2) || ports[port - 1].open || buffer == nullptr ||
        receive_size <= 0 || transmit_size < 0) {
        return SerialStatus::failure;
    }
    SerialRefusal refusal = SerialRefusal::none;
    auto line = host().open_serial(port, refusal);
    if (!line) return refused_status(refusal);
    SerialStatus status = wait_until_ready(*line);
    if (status != SerialStatus::done) return status;
    ports[port - 1] = Port{true, std::move(line), buffer, static_cast<size_t>(receive_size)};
    last_opened = port;
    return SerialStatus::done;
}

SerialStatus set_line_option(int port, int option, int value) {
    Port* p = open_port_for(port);
    if (!p) return SerialStatus::failure;
    if (option > 0 && option < option_slots) p->options[option] = value;
    return line_ready(port, *p) ? p->line->set_line_option(option, value) : SerialStatus::done;
}

SerialStatus close_port(int port) {
    if (!open_port_for(port)) return SerialStatus::failure;
    ports[port - 1] = Port{};
    if (last_opened == port) last_opened = open_port_for(3 - port) ? 3 - port : 0;
    return SerialStatus::done;
}

// While the device is away a byte is dropped as on a line with nothing at the far end:
// sent, and never answered.
SerialStatus send_port_byte(int port, uint8_t byte) {
    Port* p = open_port_for(port);
    if (!p) return SerialStatus::failure;
    if (!line_ready(port, *p) || p->line->write_byte(byte)) return SerialStatus::done;
    if (!p->line->gone()) return SerialStatus::transmit_full;
    lose_line(*p);
    return SerialStatus::done;
}

SerialStatus take_port_byte(int port, uint8_t& byte, int& left, uint16_t& events) {
    Port* p = open_port_for(port);
    if (!p) return SerialStatus::failure;
    // Just after a byte went out its answer is still on its way: a read before the wait
    // would only find nothing, and the wait reads it where it can. A paced byte then costs
    // one write and one read, as it does a bare client.
    bool answer_on_its_way = p->line && p->line->sent();
    if (p->count == 0 && !answer_on_its_way) fill_ring(port, *p);
    if (p->count == 0 && !(answer_on_its_way && read_answer(*p))) {
        idle_wait();
        fill_ring(port, *p);
    }
    events = 0;
    if (!take_from_ring(*p, byte)) return SerialStatus::no_byte;
    left = static_cast<int>(p->count);
    return SerialStatus::done;
}

SerialStatus port_status(int port, int& count, uint16_t& events) {
    Port* p = open_port_for(port);
    if (!p) return SerialStatus::failure;
    fill_ring(port, *p);
    count = static_cast<int>(p->count);
    events = 0;
    return SerialStatus::done;
}

SerialStatus flush_port_input(int port) {
    Port* p = open_port_for(port);
    if (!p) return SerialStatus::failure;
    p->head = 0;
    p->count = 0;
    uint8_t discarded[512];
    while (p->line && p->line->read_some(discarded, sizeof discarded) == sizeof discarded) {
    }
    return SerialStatus::done;
}

bool port_closed_by_server(int port) {
    Port* p = open_port_for(port);
    return p && !p->line && p->closed_by_server;
}

bool reconnect_port(int port) {
    Port* p = open_port_for(port);
    if (!p || p->line || !p->closed_by_server) return false;
    reopen(port, *p);
    if (p->line && wait_until_ready(*p->line) == SerialStatus::done) {
        p->closed_by_server = false;
        return true;
    }
    p->line.reset();
    return true;
}

bool port_away(int port) {
    Port* p = open_port_for(port);
    return p && !(p->line && p->line->ready());
}

void wait_port_room(int port) {
    Port* p = open_port_for(port);
    if (!p || !p->line || !p->line->ready()) return;
    host().wait_for_room(*p->line, idle_wait_ms);
    if (p->line->gone()) lose_line(*p);
}

void close_all_ports() {
    for (Port& p : ports)
        p = Port{};
    last_opened = 0;
}

}  // namespace peltra
