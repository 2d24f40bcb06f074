// What the two hosts that run on the real machine share: the system clocks and the serial
// devices of the port table. The terminal host adds the user's terminal; the command host
// has none.
#pragma once

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <memory>

#include "platform/base/host.h"
#include "platform/base/system_clock.h"

namespace peltra {

class MachineHost : public Host {
  public:
    uint64_t monotonic_us() override;
    [[nodiscard]] std::unique_ptr<SerialLine> open_serial(int port,
                                                          SerialRefusal& refusal) override;
    // Blocks on the line alone until it may take a byte, has one, or max_ms pass.
    void wait_for_room(SerialLine& line, int max_ms) override;

    // max_ms, shortened so that a wait ends just after the monotonic clock's next second:
    // a time-out counted in whole seconds then ends on time.
    int wait_within_second_ms(int max_ms);

  protected:
    // The answer read by line.read_waiting when its time limit fits within limit_ms (what
    // else falls due first); -1 when it does not, or the line cannot.
    static long read_answer_within(SerialLine& line, uint8_t* data, size_t size, int limit_ms);

    // Microseconds on one of the system's clocks; a test puts clocks of its own here.
    virtual uint64_t system_clock_us(clockid_t clock);
};

// Starts connecting to a network port (see network_line.h); null with refusal set when the
// name is malformed or the port is open here already.
[[nodiscard]] std::unique_ptr<SerialLine> open_network_line(const char* name,
                                                            SerialRefusal& refusal);

// Sleeps us microseconds; a signal that cuts the sleep short calls interrupted() (which may
// end the program) and the sleep goes on for what is left.
template <typename Interrupted>
void sleep_through_signals(uint64_t us, Interrupted interrupted) {
    timespec left{static_cast<time_t>(us / 1000000), static_cast<long>(us % 1000000) * 1000};
    while (nanosleep(&left, &left) != 0 && errno == EINTR)
        interrupted();
}

}  // namespace peltra
