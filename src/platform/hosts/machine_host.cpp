/*
 * Supplies the clock, the opening of a port by its number and the waits on one line. The port's
 * path decides between a network connection and a device. Time is read through system_clock_us, so
 * a replaced clock also governs wait_within_second_ms.
 */
#include "platform/hosts/machine_host.h"

#include <poll.h>

#include <algorithm>
#include <string>

#include "platform/network/network_address.h"
#include "platform/network/network_line.h"
#include "platform/serial/port_paths.h"
#include "platform/serial/serial_device.h"

namespace peltra {

uint64_t MachineHost::monotonic_us() {
    return system_clock_us(CLOCK_MONOTONIC);
}

std::unique_ptr<SerialLine> MachineHost::open_serial(int port, SerialRefusal& refusal) {
    const char* path = serial_port_path(port);
    if (path == nullptr) {
        refusal = SerialRefusal::no_such_device;
        return nullptr;
    }
    if (is_network_port(path)) return open_network_line(path, refusal);
    // A default port may be the kernel's console; a port named by the user is used as
    // named.
    return SerialDevice::open(path, refusal, serial_port_is_default(port));
}

void MachineHost::wait_for_room(SerialLine& line, int max_ms) {
    // poll would ignore a negative descriptor and sleep for the whole max_ms, so such a line
    // returns at once.
    if (line.wait_descriptor() < 0) return;
    pollfd watched{line.wait_descriptor(), POLLIN | POLLOUT, 0};
    if (poll(&watched, 1, max_ms) > 0) line.note_poll_events(watched.revents);
}

long MachineHost::read_answer_within(SerialLine& line, uint8_t* data, size_t size, int limit_ms) {
    if (limit_ms < read_wait_limit_ms) return -1;
    long got = line.read_waiting(data, size);
    // After -1 take_sent is left for the next wait: TerminalHost::wait_for_input decides by it
    // whether to hold a drawing back.
    if (got >= 0) line.take_sent();
    return got;
}

std::unique_ptr<SerialLine> open_network_line(const char* name, SerialRefusal& refusal) {
    NetworkAddress address;
    std::string error;
    if (!parse_network_address(name, address, error)) {
        refusal = SerialRefusal::bad_port_name;
        return nullptr;
    }
    return NetworkLine::connect(address, refusal);
}

uint64_t MachineHost::system_clock_us(clockid_t clock) {
    return clock_us(clock);
}

// At 950,000 us into a second with max_ms 100, 49,999 / 1000 gives 49, and 1 more makes 50 ms. The
// added 1 also keeps a wait at 999,999 us from becoming 0, which would not wait.
int MachineHost::wait_within_second_ms(int max_ms) {
    uint64_t into_second_us = monotonic_us() % 1'000'000;
    return std::min(max_ms, static_cast<int>((999'999 - into_second_us) / 1000) + 1);
}

}  // namespace peltra
