/*
 * Blocks in the host only when nothing is queued and no key was just taken.
 */
#include "platform/idle.h"

#include "platform/host.h"
#include "platform/serial_lines.h"

namespace peltra {

void idle_wait() {
    if (keys_queued() || received_bytes_queued()) return;
    if (key_taken_since_last_look()) return;
    host().wait_for_input(watched_serial_line(), idle_wait_ms);
}

}  // namespace peltra
