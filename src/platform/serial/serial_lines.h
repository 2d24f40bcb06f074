// What the waiting logic needs to know of the serial kit.
#pragma once

#include "platform/base/host.h"

namespace peltra {

// The open line whose input should end an idle wait (the most recently opened), or null.
[[nodiscard]] SerialLine* watched_serial_line();

}  // namespace peltra
