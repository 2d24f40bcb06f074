#include "platform/serial/serial_refusal.h"

namespace peltra {

namespace {

struct Reason {
    SerialRefusal refusal;
    const char* text;
};

// Permission is what most users of a serial port meet first: on Linux the device files
// belong to the dialout group, and a user outside it may not open them.
constexpr Reason reasons[] = {
    {SerialRefusal::no_such_device, "missing"},
    {SerialRefusal::not_a_terminal, "not a terminal device"},
    {SerialRefusal::permission_denied, "permission denied (dialout group)"},
    {SerialRefusal::in_use, "in use by another program"},
    {SerialRefusal::open_here, "already open in PELTRA"},
    {SerialRefusal::system_console, "the system console"},
    {SerialRefusal::own_terminal, "the terminal PELTRA runs in"},
    {SerialRefusal::setup_failed, "cannot be set up as a serial line"},
    {SerialRefusal::connection_refused, "connection refused"},
    {SerialRefusal::no_such_host, "no such host"},
    {SerialRefusal::lookup_failed, "name lookup failed"},
    {SerialRefusal::no_answer, "no answer"},
    {SerialRefusal::unreachable, "network unreachable"},
    // ser2net closes a second connection to a port at once.
    {SerialRefusal::in_use_remote, "in use by another connection"},
    {SerialRefusal::bad_port_name, "not a port name"},
};

}  // namespace

const char* serial_refusal_reason(SerialRefusal refusal) {
    for (const Reason& reason : reasons) {
        if (reason.refusal == refusal) return reason.text;
    }
    return "cannot be opened";
}

}  // namespace peltra
