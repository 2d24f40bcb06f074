// The control bytes of the conversation with the device.
#pragma once

#include <cstdint>

namespace peltra {

constexpr uint8_t esc = 0x1B, cr = 0x0D, lf = 0x0A;

}  // namespace peltra
