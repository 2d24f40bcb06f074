// The far end of the serial line for the device model's tests: sends bytes at a virtual
// time and collects the device's answers, moving the time on to each answer's arrival.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "corvane/device.h"

namespace corvane::testing {

class Line {
  public:
    explicit Line(DeviceOptions options = {}) : device(options) {}

    // Everything the device sends until it falls silent.
    std::string drain() {
        std::vector<uint8_t> out;
        while (std::optional<uint64_t> due = device.next_output_time()) {
            if (*due > now) now = *due;
            device.take_output(now, out);
        }
        return std::string(out.begin(), out.end());
    }
    // Sends bytes back to back, then takes the answer to all of them.
    std::string exchange(std::string_view bytes) {
        for (char c : bytes)
            device.receive(static_cast<uint8_t>(c), now);
        return drain();
    }
    // Sends each byte only after the answer to the one before: the answer to each.
    std::vector<std::string> paced(std::string_view bytes) {
        std::vector<std::string> answers;
        for (char c : bytes)
            answers.push_back(exchange(std::string_view(&c, 1)));
        return answers;
    }

    Device device;
    uint64_t now = 1'000'000;
};

// One answer per byte: the byte itself.
inline std::vector<std::string> echoes(std::string_view bytes) {
    std::vector<std::string> out;
    for (char c : bytes)
        out.emplace_back(1, c);
    return out;
}

}  // namespace corvane::testing
