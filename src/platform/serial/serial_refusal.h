// Why a serial port could not be used, in the words a user is shown (under the no-port
// message, or on the error output).
#pragma once

#include "platform/base/serial_status.h"

namespace peltra {

// The reason in a few lower-case words ("missing", "in use by another program", ...); one
// without words of its own reads "cannot be opened".
[[nodiscard]] const char* serial_refusal_reason(SerialRefusal refusal);

}  // namespace peltra
