/*
 * Checks how a port name is recognised as a network port, split into its parts, or refused with an
 * exact message. is_network_port only decides whether a name is meant for the network,
 * parse_network_address does the strict reading, and check_port_name reports a malformed network
 * name while letting device paths pass.
 */
#include "platform/network/network_address.h"

#include <gtest/gtest.h>

#include <string>

namespace peltra {
namespace {

TEST(NetworkAddress, ParsesTheTwoFormsWithEveryKindOfHost) {
    struct Case {
        const char* name;
        NetworkScheme scheme;
        const char* host;
        const char* service;
        const char* endpoint;
    } cases[] = {
        {"rfc2217://ser2net.local:2001", NetworkScheme::rfc2217, "ser2net.local", "2001",
         "ser2net.local:2001"},
        {"socket://192.0.2.7:4001", NetworkScheme::socket, "192.0.2.7", "4001", "192.0.2.7:4001"},
        {"rfc2217://[::1]:7000", NetworkScheme::rfc2217, "::1", "7000", "[::1]:7000"},
        {"socket://[fe80::1%eth0]:1", NetworkScheme::socket, "fe80::1%eth0", "1",
         "[fe80::1%eth0]:1"},
        {"socket://plc_room-2:65535", NetworkScheme::socket, "plc_room-2", "65535",
         "plc_room-2:65535"},
    };
    for (const Case& c : cases) {
        NetworkAddress address;
        std::string error;
        ASSERT_TRUE(parse_network_address(c.name, address, error)) << c.name << ": " << error;
        EXPECT_TRUE(is_network_port(c.name));
        EXPECT_EQ(address.scheme, c.scheme) << c.name;
        EXPECT_EQ(address.host, c.host) << c.name;
        EXPECT_EQ(address.service, c.service) << c.name;
        EXPECT_EQ(address.endpoint, c.endpoint) << c.name;
    }
}

// The port must be plain digits from 1 to 65535, so "+1" is refused although a number parser might
// take it. Unbracketed "::1:2001" is refused because its last group could be address or port.
// Scheme names must be in lower case here.
TEST(NetworkAddress, SaysWhatIsWrongWithAMalformedName) {
    struct Case {
        const char* name;
        const char* error;
    } cases[] = {
        {"rfc2217://", "no host"},
        {"rfc2217://:2001", "no host"},
        {"rfc2217://box", "no port number after the host"},
        {"rfc2217://box:", "no port number after the host"},
        {"socket://box:0", "'0' is no port number (1-65535)"},
        {"socket://box:65536", "'65536' is no port number (1-65535)"},
        {"socket://box:+1", "'+1' is no port number (1-65535)"},
        {"socket://box:123456", "'123456' is no port number (1-65535)"},
        {"socket://box:2001/", "nothing may follow the port number ('/')"},
        {"socket://user@box:2001", "'user@box' is no host name"},
        {"socket://::1:2001", "an IPv6 address goes in brackets: [ADDRESS]:PORT"},
        {"socket://[::1:2001", "no ']' after the IPv6 address"},
        {"socket://[::1]2001", "':' and a port number must follow ']'"},
        {"socket://[::1]", "no port number after the host"},
        {"socket://[]:1", "no host"},
        {"RFC2217://box:1", "unknown kind of port (rfc2217://HOST:PORT or socket://HOST:PORT)"},
        {"tcp://box:1", "unknown kind of port (rfc2217://HOST:PORT or socket://HOST:PORT)"},
    };
    for (const Case& c : cases) {
        // Fresh for each row, so a message left by one name cannot satisfy the next.
        NetworkAddress address;
        std::string error;
        EXPECT_FALSE(parse_network_address(c.name, address, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
}

TEST(NetworkAddress, DevicePathsAreNoNetworkPorts) {
    std::string error;
    for (const char* path : {"/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI:x-if00", "COM1",
                             "./rfc2217:/127.0.0.1:5", "socket"}) {
        EXPECT_FALSE(is_network_port(path)) << path;
        EXPECT_TRUE(check_port_name(path, error)) << path;
    }
    // The message puts the quoted name before the parser's own text.
    EXPECT_FALSE(check_port_name("socket://box", error));
    EXPECT_EQ(error, "'socket://box': no port number after the host");
    EXPECT_TRUE(is_network_port("rfc2217:/127.0.0.1:5"));
    EXPECT_TRUE(is_network_port("SOCKET:box:1"));
}

}  // namespace
}  // namespace peltra
