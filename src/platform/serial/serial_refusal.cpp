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
    // ser2net refuses a second connection to a port: it negotiates, says so and closes.
    {SerialRefusal::in_use_remote, "in use by another connection"},
    {SerialRefusal::bad_port_name, "not a port name"},
    {SerialRefusal::closed_by_server, "closed by the server"},
    // A server's faults are named as such, so the user looks at the server, not the line.
    {SerialRefusal::closed_while_settling, "server fault: closed while negotiating"},
    {SerialRefusal::telnet_broken, "server fault: broke the telnet protocol"},
    {SerialRefusal::refused_option_started, "server fault: started an option refused to it"},
    {SerialRefusal::endless_subnegotiation, "server fault: a subnegotiation without end"},
    {SerialRefusal::lookup_abandoned, "name lookup given up"},
    {SerialRefusal::connect_abandoned, "connecting given up"},
};

}  // namespace

const char* serial_refusal_reason(SerialRefusal refusal) {
    for (const Reason& reason : reasons) {
        if (reason.refusal == refusal) return reason.text;
    }
    return "cannot be opened";
}

}  // namespace peltra
