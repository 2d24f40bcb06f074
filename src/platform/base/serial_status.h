// The serial kit's statuses and the reasons a port is refused. They share one space of
// numbers, as the kit had them: open_port gives a refusal as its status, so no refusal takes
// the number of a status with a meaning of its own. The numbers are the kit's and stay so.
#pragma once

namespace peltra {

// What an operation of the serial kit (serial.h) or a line's option (host.h) gave.
enum class SerialStatus : int {
    done = 0,
    failure = 1,  // as is every number not named here (open_port's refusals among them)
    transmit_full = 7,
    no_byte = 10,
};

// Why a serial port could not be used; none when it could.
enum class SerialRefusal : int {
    none = 0,
    no_such_device = 2,
    not_a_terminal = 3,
    cannot_open = 4,
    in_use = 5,
    open_here = 6,
    setup_failed = 8,
    permission_denied = 9,
    system_console = 11,
    own_terminal = 12,
    connection_refused = 13,
    no_such_host = 14,
    lookup_failed = 15,
    no_answer = 16,
    unreachable = 17,
    in_use_remote = 18,
    bad_port_name = 19,
    closed_by_server = 20,
    closed_while_settling = 21,
    telnet_broken = 22,
    refused_option_started = 23,
    endless_subnegotiation = 24,
    lookup_abandoned = 25,
    connect_abandoned = 26,
};

[[nodiscard]] constexpr int to_number(SerialStatus status) {
    return static_cast<int>(status);
}
[[nodiscard]] constexpr int to_number(SerialRefusal refusal) {
    return static_cast<int>(refusal);
}

// The status open_port gives for a refused port: the refusal's number, or plain failure
// when the refusal names no reason.
[[nodiscard]] constexpr SerialStatus refused_status(SerialRefusal refusal) {
    if (refusal == SerialRefusal::none) return SerialStatus::failure;
    return static_cast<SerialStatus>(to_number(refusal));
}

// The refusal an open_port status tells: none for done, and for a failure that names no
// reason the one a user reads as "cannot be opened".
[[nodiscard]] constexpr SerialRefusal refusal_of(SerialStatus status) {
    if (status == SerialStatus::failure) return SerialRefusal::cannot_open;
    return static_cast<SerialRefusal>(to_number(status));
}

}  // namespace peltra
