/*
 * Settles port 1's path, opens and configures that port, and on a refusal notes a word for the
 * JSON outcome as well as filling in the error text.
 */
#include "cli/command_port.h"

#include "cli/json_report.h"
#include "frame/port_io.h"
#include "frame/program_state.h"
#include "platform/ports/port_list.h"
#include "platform/serial/port_paths.h"
#include "platform/serial/serial_refusal.h"

namespace peltra {

bool open_command_port(const std::string& port, std::string& path, std::string& error) {
    if (!port.empty()) set_serial_port_path(1, port.c_str());
    // Read back and not copied from port, so path is set when port is empty and also when the open
    // fails.
    path = serial_port_path(1);
    program.serial_buffer = obtain_serial_buffer();
    program.active_port = 1;
    SerialRefusal refusal = refusal_of(open_and_configure_port(1));
    if (refusal == SerialRefusal::none) return true;
    note_outcome(refusal == SerialRefusal::in_use || refusal == SerialRefusal::open_here
                     ? "in use"
                     : "no port");
    std::string hint = serial_refusal_hint(refusal);
    error = path + ": " + serial_refusal_reason(refusal) + (hint.empty() ? "" : "; " + hint);
    return false;
}

}  // namespace peltra
