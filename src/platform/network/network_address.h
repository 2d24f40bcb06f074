// Ports across the network, named as pyserial names them: rfc2217://HOST:PORT (telnet with
// the COM-PORT-OPTION, served by ser2net or a terminal server) and socket://HOST:PORT (a
// raw byte stream; the line settings are the server's). HOST is a name, an IPv4 address or
// an IPv6 address in brackets.
#pragma once

#include <string>

namespace peltra {

enum class NetworkScheme { rfc2217, socket };

struct NetworkAddress {
    NetworkScheme scheme = NetworkScheme::socket;
    std::string host;     // without the brackets of an IPv6 address
    std::string service;  // the port number, as digits
    // "HOST:PORT" as the user wrote it ("[::1]:2001" for IPv6), for messages.
    std::string endpoint;
};

// True when name is meant as a network port: it has a scheme ("xxx://"), or begins with one
// of ours ("rfc2217:", "socket:", in any case) however mistyped what follows is. A device
// path has neither; a local file of such a name is reached as "./rfc2217:...".
bool is_network_port(const char* name);

// Parses a network port name; false with error set to what is wrong ("no port number after
// the host", ...) when it is malformed or of an unknown scheme.
bool parse_network_address(const std::string& name, NetworkAddress& address, std::string& error);

// Checks a port name where a device goes (--com1, --com2, --port, $PELTRA_COM1/2): a device
// path is taken as it is; a network port must parse. False with error naming what is wrong.
bool check_port_name(const std::string& name, std::string& error);

}  // namespace peltra
