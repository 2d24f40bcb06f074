/*
 * Makes one bounded wait in the host; queued bytes end it before the keyboard is asked.
 */
#include "platform/serial/idle.h"

#include "platform/base/host.h"
#include "platform/serial/serial_lines.h"

namespace peltra {

void idle_wait() {
    if (received_bytes_queued()) return;
    if (!keyboard_lets_idle_block()) return;
    host().wait_for_input(watched_serial_line(), idle_wait_ms);
}

}  // namespace peltra
