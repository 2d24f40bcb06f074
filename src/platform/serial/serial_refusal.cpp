#include "platform/serial/serial_refusal.h"

namespace peltra {

namespace {

struct Reason {
    int status;
    const char* text;
};

// Permission is what most users of a serial port meet first: on Linux the device files
// belong to the dialout group, and a user outside it may not open them.
constexpr Reason reasons[] = {
    {serial_no_such_device, "missing"},
    {serial_not_a_terminal, "not a terminal device"},
    {serial_permission_denied, "permission denied (dialout group)"},
    {serial_in_use, "in use by another program"},
    {serial_open_here, "already open in PELTRA"},
    {serial_system_console, "the system console"},
    {serial_own_terminal, "the terminal PELTRA runs in"},
    {serial_setup_failed, "cannot be set up as a serial line"},
    {serial_connection_refused, "connection refused"},
    {serial_no_such_host, "no such host"},
    {serial_lookup_failed, "name lookup failed"},
    {serial_no_answer, "no answer"},
    {serial_unreachable, "network unreachable"},
    // ser2net closes a second connection to a port at once.
    {serial_in_use_remote, "in use by another connection"},
    {serial_bad_port_name, "not a port name"},
};

}  // namespace

const char* serial_refusal_reason(int status) {
    for (const Reason& reason : reasons) {
        if (reason.status == status) return reason.text;
    }
    return "cannot be opened";
}

}  // namespace peltra
