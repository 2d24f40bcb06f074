// The device model as the far end of a fake serial line.
#pragma once

#include "corvane/device.h"
#include "support/fake_host.h"

namespace peltra::testing {

class DeviceFarEnd : public FarEnd {
  public:
    explicit DeviceFarEnd(corvane::DeviceOptions options = {}) : device(options) {}

    void receive(uint8_t byte, uint64_t now_us) override { device.receive(byte, now_us); }
    std::optional<uint64_t> next_output_time() const override { return device.next_output_time(); }
    size_t take_output(uint64_t now_us, std::vector<uint8_t>& out) override {
        return device.take_output(now_us, out);
    }

    corvane::Device device;
};

}  // namespace peltra::testing
