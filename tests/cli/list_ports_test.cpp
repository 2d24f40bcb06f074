#include "cli/list_ports.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/serial/serial_refusal.h"

namespace peltra {
namespace {

std::vector<SerialPortEntry> two_ports() {
    SerialPortEntry adapter;
    adapter.kind = PortKind::link;
    adapter.path = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0";
    adapter.device = "/dev/ttyUSB0";
    adapter.com = "COM1";
    adapter.driver = "ftdi_sio";
    adapter.usb_id = "0403:6001";
    adapter.manufacturer = "FTDI";
    adapter.product = "FT232R USB UART";
    adapter.serial = "A1B2C3";
    adapter.state = SerialRefusal::in_use;
    adapter.pid = 4242;
    SerialPortEntry uart;
    uart.path = uart.device = "/dev/ttyS0";
    uart.driver = "serial8250";
    return {adapter, uart};
}

// For scripts: nine fields a line, path first, empty where nothing is known.
TEST(ListPorts, TabSeparatedWhenNotATerminal) {
    EXPECT_EQ(port_table(two_ports(), false),
              "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0\tCOM1\t/dev/ttyUSB0\t"
              "ftdi_sio\t0403:6001\tFTDI\tFT232R USB UART\tA1B2C3\tin use by another program "
              "(pid 4242)\n"
              "/dev/ttyS0\t\t/dev/ttyS0\tserial8250\t\t\t\t\tfree\n");
}

// On a terminal: a heading and columns that line up, "-" for what is not known.
TEST(ListPorts, AlignedColumnsOnATerminal) {
    std::string by_id = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0";
    std::string pad(by_id.size() - 4, ' ');
    EXPECT_EQ(port_table(two_ports(), true),
              "PORT" + pad +
                  "  COM   DEVICE        DRIVER      USB        MANUFACTURER  PRODUCT          "
                  "SERIAL  STATE\n" +
                  by_id +
                  "  COM1  /dev/ttyUSB0  ftdi_sio    0403:6001  FTDI          FT232R USB UART  "
                  "A1B2C3  in use by another program (pid 4242)\n"
                  "/dev/ttyS0" +
                  std::string(by_id.size() - 10, ' ') +
                  "  -     /dev/ttyS0    serial8250  -          -             -                "
                  "-       free\n");
}

// A column nobody has a value for (no USB device here) is left out on a terminal, and a
// name with letters beyond ASCII takes the columns it shows in.
TEST(ListPorts, EmptyColumnsLeftOutOnATerminal) {
    std::vector<SerialPortEntry> ports = two_ports();
    ports.erase(ports.begin());
    SerialPortEntry board;
    board.path = board.device = "/dev/ttyAMA0";
    board.driver = "uart-pl011é";
    ports.push_back(board);
    EXPECT_EQ(port_table(ports, true),
              "PORT          DEVICE        DRIVER       STATE\n"
              "/dev/ttyS0    /dev/ttyS0    serial8250   free\n"
              "/dev/ttyAMA0  /dev/ttyAMA0  uart-pl011é  free\n");
}

// Names come from the file system, the environment and sysfs: none acts on the terminal,
// and none adds a field or a line to the form scripts cut.
TEST(ListPorts, NamesNeverActOnTheTerminalNorSplitTheTable) {
    SerialPortEntry hostile;
    hostile.kind = PortKind::link;
    hostile.path = "/dev/serial/by-id/usb-\x1b]0;owned\x07-if00\tport0\nfake";
    hostile.device = "/dev/ttyUSB0";
    hostile.com = "COM1";
    hostile.manufacturer =
        "Arduino \x1b[31mLLC \xC2\x9B"
        "8m";
    hostile.product = "caf\xC3\xA9 \xE9";
    std::vector<SerialPortEntry> ports = {hostile};
    std::string shown_path = "/dev/serial/by-id/usb-\\x1B]0;owned\\x07-if00\\x09port0\\x0Afake";
    std::string tail = "\t\t\tArduino \\x1B[31mLLC \\xC2\\x9B8m\tcaf\xC3\xA9 \\xE9\t\tfree\n";
    EXPECT_EQ(port_table(ports, false), shown_path + "\tCOM1\t/dev/ttyUSB0" + tail);
    std::string aligned = port_table(ports, true);
    EXPECT_EQ(aligned.find('\x1b'), std::string::npos);
    EXPECT_EQ(std::count(aligned.begin(), aligned.end(), '\n'), 2);
    EXPECT_NE(aligned.find(shown_path + "  COM1"), std::string::npos) << aligned;
}

}  // namespace
}  // namespace peltra
