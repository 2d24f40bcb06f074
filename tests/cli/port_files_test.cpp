/*
 * Checks how a file name pattern and a port give one file name per port, and that an escaped name
 * passes through the same expansion unchanged.
 */
#include "cli/port_files.h"

#include <gtest/gtest.h>

namespace peltra {
namespace {

TEST(PortFiles, EachPortGivesTheNameOfItsFile) {
    // A path gives its last part, even with a slash at the end. A URL loses its scheme and
    // brackets, and the colon before its port number becomes an underscore. A doubled percent sign
    // gives one, while a lone one stays.
    struct Case {
        const char* pattern;
        const char* port;
        const char* name;
    } cases[] = {
        {"E-%p.CVE", "/dev/ttyUSB0", "E-ttyUSB0.CVE"},
        {"%p", "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", "usb-FTDI_FT232R-if00-port0"},
        {"%p.CVE", "ttyS1", "ttyS1.CVE"},
        {"%p.CVE", "/dev/ttyUSB3/", "ttyUSB3.CVE"},
        {"%p.CVE", "rfc2217://plant-room.example:2001", "plant-room.example_2001.CVE"},
        {"%p.CVE", "socket://[fe80::1]:4001", "fe80::1_4001.CVE"},
        {"100%%-%p.CVE", "/dev/ttyUSB0", "100%-ttyUSB0.CVE"},
        {"%%p-%p", "/dev/ttyUSB0", "%p-ttyUSB0"},
        {"50%.CVE", "/dev/ttyUSB0", "50%.CVE"},
        {"E.CVE%", "/dev/ttyUSB0", "E.CVE%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(port_file_name(c.pattern, c.port), c.name) << c.pattern << " " << c.port;
}

// The name of one port's file, given again as FILE, names exactly that file.
TEST(PortFiles, ANameHandedOnStaysAsItIs) {
    // Unescaped, "%p-ttyUSB0" would come back as "ttyUSB9-ttyUSB0" and "%%" as "%".
    for (const char* name : {"100%-ttyUSB0.CVE", "%p-ttyUSB0", "%%", "plain.CVE"})
        EXPECT_EQ(port_file_name(escaped_file_name(name), "/dev/ttyUSB9"), name);
}

}  // namespace
}  // namespace peltra
