// The device's side of the serial line: the bytes it has sent, each with the time at which
// it has fully arrived at the far end.
//
// With a line speed set, a byte occupies the line for 10 bit times (start, 8 data, stop)
// and the next byte starts only when the line is free; without one, a byte arrives the
// moment it is ready. Bytes of a listing or dump are marked so that a space from the far
// end can stop them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <vector>

namespace corvane {

// One direction of a line: a byte occupies it for 10 bit times (start, 8 data, stop), after
// the bytes before it. Without a line speed a byte crosses the moment it is ready.
class LineClock {
  public:
    explicit LineClock(uint32_t line_baud)
        : byte_ns_(line_baud == 0 ? 0 : 10'000'000'000ULL / line_baud) {}

    // The time, rounded up to the microsecond, at which a byte ready at ready_us has crossed.
    uint64_t occupy(uint64_t ready_us) {
        free_ns_ = std::max(free_ns_, ready_us * 1000) + byte_ns_;
        return (free_ns_ + 999) / 1000;
    }
    // The line is free from at_us on (bytes it was to carry were dropped).
    void free_from(uint64_t at_us) { free_ns_ = at_us * 1000; }

  private:
    uint64_t byte_ns_;
    uint64_t free_ns_ = 0;
};

class OutputLine {
  public:
    // line_baud 0: no line-speed emulation. cancel_untaken: a byte counts as sent only once
    // taken (a reader that moves bytes on at its own pace, such as a pseudo-terminal).
    OutputLine(uint32_t line_baud, bool cancel_untaken);

    // Queues bytes that are ready to go at ready_us.
    void send(std::string_view bytes, uint64_t ready_us, bool cancellable);

    // Drops the cancellable bytes not yet sent at now_us; true when there were any.
    bool cancel(uint64_t now_us);
    // Drops everything queued (the far end went away at now_us); the line is free from then.
    void clear(uint64_t now_us);

    std::optional<uint64_t> next_time() const;
    size_t take(uint64_t now_us, std::vector<uint8_t>& out, size_t max_bytes);

  private:
    struct Pending {
        uint64_t time_us;
        uint8_t byte;
        bool cancellable;
    };
    bool unsent(const Pending& p, uint64_t now_us) const;

    LineClock clock_;
    bool cancel_untaken_;
    std::deque<Pending> queue_;
};

}  // namespace corvane
