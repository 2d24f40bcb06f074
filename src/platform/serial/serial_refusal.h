// Why a serial port could not be used: the statuses open_port gives beside 0, each with
// the short reason a user is shown (under the no-port message, or on the error output).
#pragma once

namespace peltra {

// All non-zero and none equal to the serial kit's 7 (transmit queue full) or 10 (no byte).
enum SerialRefusal : int {
    serial_no_such_device = 2,
    serial_not_a_terminal = 3,
    serial_cannot_open = 4,
    serial_in_use = 5,
    serial_open_here = 6,
    serial_setup_failed = 8,
    serial_permission_denied = 9,
    serial_system_console = 11,
    serial_own_terminal = 12,
    serial_connection_refused = 13,
    serial_no_such_host = 14,
    serial_lookup_failed = 15,
    serial_no_answer = 16,
    serial_unreachable = 17,
    serial_in_use_remote = 18,
    serial_bad_port_name = 19,
};

// The reason in a few lower-case words ("missing", "in use by another program", ...), for
// any status open_port returns; an unknown one reads "cannot be opened".
const char* serial_refusal_reason(int status);

}  // namespace peltra
