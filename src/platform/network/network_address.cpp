/*
 * Tells network port names from device paths and splits them into scheme, host and port.
 * check_port_name lets through what is_network_port does not claim and gives the rest to
 * parse_network_address, which takes off the scheme, refuses a '/' and leaves the rest to
 * split_endpoint. A failure returns false with a short reason, to which check_port_name adds the
 * name. Nothing is looked up or opened here.
 */
#include "platform/network/network_address.h"

#include <strings.h>

#include <cstring>

namespace peltra {

namespace {

constexpr const char* scheme_separator = "://";
constexpr const char* forms = " (rfc2217://HOST:PORT or socket://HOST:PORT)";

struct Scheme {
    const char* prefix;
    NetworkScheme scheme;
};

constexpr Scheme schemes[] = {
    {"rfc2217://", NetworkScheme::rfc2217},
    {"socket://", NetworkScheme::socket},
};

bool take_scheme(const std::string& name, NetworkScheme& scheme, std::string& rest) {
    for (const Scheme& known : schemes) {
        size_t length = std::strlen(known.prefix);
        if (name.compare(0, length, known.prefix) == 0) {
            scheme = known.scheme;
            rest = name.substr(length);
            return true;
        }
    }
    return false;
}

bool valid_port_number(const std::string& digits) {
    // Five digits at most keep std::stoi within int; "00080" passes as 80.
    if (digits.empty() || digits.size() > 5) return false;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
    }
    int value = std::stoi(digits);
    return value >= 1 && value <= 65535;
}

// A host name's characters (letters, digits, '-', '.', '_'; '%' for an IPv6 zone) or an
// IPv4 address, which is made of the same.
bool valid_host(const std::string& host, bool bracketed) {
    if (host.empty()) return false;
    for (char c : host) {
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '.' || c == '_';
        bool in_ipv6 = bracketed && (c == ':' || c == '%');
        if (!plain && !in_ipv6) return false;
    }
    return true;
}

// Splits "HOST:PORT" or "[IPV6]:PORT"; false with error set.
bool split_endpoint(const std::string& rest, NetworkAddress& address, std::string& error) {
    size_t colon;
    bool bracketed = !rest.empty() && rest[0] == '[';
    if (bracketed) {
        size_t close = rest.find(']');
        if (close == std::string::npos) {
            error = "no ']' after the IPv6 address";
            return false;
        }
        // In "[::1]:2001" the ']' is at 4, so three characters from 1 give "::1" and the colon is
        // expected at 5.
        address.host = rest.substr(1, close - 1);
        colon = close + 1;
        if (colon < rest.size() && rest[colon] != ':') {
            error = "':' and a port number must follow ']'";
            return false;
        }
    } else {
        // Splitting at the last colon leaves "::1" as the host of "::1:2001", and the colon still
        // in it shows an IPv6 address without brackets. With no colon at all, substr takes the
        // whole text as the host.
        colon = rest.rfind(':');
        address.host = rest.substr(0, colon);
        if (colon != std::string::npos && address.host.find(':') != std::string::npos) {
            error = "an IPv6 address goes in brackets: [ADDRESS]:PORT";
            return false;
        }
    }
    // A plain "host" arrives here with npos, and "[::1]" with colon equal to the size.
    if (colon == std::string::npos || colon >= rest.size()) {
        error = address.host.empty() ? "no host" : "no port number after the host";
        return false;
    }
    address.service = rest.substr(colon + 1);
    if (!valid_host(address.host, bracketed)) {
        error = address.host.empty() ? "no host" : "'" + address.host + "' is no host name";
        return false;
    }
    if (!valid_port_number(address.service)) {
        error = address.service.empty() ? "no port number after the host"
                                        : "'" + address.service + "' is no port number (1-65535)";
        return false;
    }
    // Set only when both parts are valid; host and service may already be filled after a failure,
    // so go by the return value.
    address.endpoint = rest;
    return true;
}

}  // namespace

bool is_network_port(const char* name) {
    if (name == nullptr) return false;
    for (const char* scheme : {"rfc2217:", "socket:"}) {
        if (strncasecmp(name, scheme, std::strlen(scheme)) == 0) return true;
    }
    return std::strstr(name, scheme_separator) != nullptr;
}

bool parse_network_address(const std::string& name, NetworkAddress& address, std::string& error) {
    address = NetworkAddress{};
    std::string rest;
    if (!take_scheme(name, address.scheme, rest)) {
        bool scheme_given = name.find(scheme_separator) != std::string::npos;
        error = (scheme_given ? "unknown kind of port" : "not a well-formed network port") +
                std::string(forms);
        return false;
    }
    size_t slash = rest.find('/');
    if (slash != std::string::npos) {
        error = "nothing may follow the port number ('" + rest.substr(slash) + "')";
        return false;
    }
    return split_endpoint(rest, address, error);
}

bool check_port_name(const std::string& name, std::string& error) {
    if (!is_network_port(name.c_str())) return true;
    NetworkAddress address;
    std::string what;
    if (parse_network_address(name, address, what)) return true;
    error = "'" + name + "': " + what;
    // "socket:x" may be meant as a file, and "./socket:x" no longer begins with a scheme.
    if (name.find(scheme_separator) == std::string::npos)
        error += "; a local device of that name is ./" + name;
    return false;
}

}  // namespace peltra
