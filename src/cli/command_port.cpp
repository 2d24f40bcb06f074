#include "cli/command_port.h"

#include "frame/port_io.h"
#include "frame/program_state.h"
#include "platform/serial_device.h"

namespace peltra {

namespace {

const char* refusal_reason(int status) {
    switch (status) {
        case serial_no_such_device:
            return "no such device";
        case serial_not_a_terminal:
            return "not a serial device";
        case serial_in_use:
            return "in use by another program";
        case serial_open_here:
            return "open already";
        case serial_setup_failed:
            return "cannot be set up as a serial line";
        default:
            return "cannot be opened (permission denied? serial devices belong to the "
                   "dialout group)";
    }
}

}  // namespace

bool open_command_port(const std::string& port, std::string& path, std::string& error) {
    if (!port.empty()) set_serial_port_path(1, port.c_str());
    path = serial_port_path(1);
    serial_buffer = obtain_serial_buffer();
    active_port = 1;
    int status = open_and_configure_port(1);
    if (status == 0) return true;
    error = path + ": " + refusal_reason(status);
    return false;
}

}  // namespace peltra
