#include "platform/ports/port_list.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/serial/serial_refusal.h"
#include "support/fake_ports.h"

namespace peltra {
namespace {

using testing::FakePorts;

struct Expected {
    PortKind kind;
    std::string path, device, com, driver, usb_id, manufacturer, product, serial, state;
};

void expect_entry(const SerialPortEntry& entry, const Expected& e) {
    SCOPED_TRACE(e.path);
    EXPECT_EQ(entry.kind, e.kind);
    EXPECT_EQ(entry.path, e.path);
    EXPECT_EQ(entry.device, e.device);
    EXPECT_EQ(entry.com, e.com);
    EXPECT_EQ(entry.driver, e.driver);
    EXPECT_EQ(entry.usb_id, e.usb_id);
    EXPECT_EQ(entry.manufacturer, e.manufacturer);
    EXPECT_EQ(entry.product, e.product);
    EXPECT_EQ(entry.serial, e.serial);
    EXPECT_EQ(port_state_text(entry), e.state);
}

struct PortListTest : ::testing::Test {
    FakePorts ports;
    void TearDown() override {
        unsetenv("PELTRA_COM1");
        unsetenv("PELTRA_COM2");
    }
};

// Every port of the machine, the by-id name with the adapter it points to, the
// configured ports marked, and nothing opened: the locked one names its holder.
TEST_F(PortListTest, ListsWhatEachPortIsAndWhetherItIsFree) {
    setenv("PELTRA_COM1", ports.dev("ttyS0").c_str(), 1);
    setenv("PELTRA_COM2", ports.dev("ttyUSB9").c_str(), 1);
    std::string usb = ports.dev("ttyUSB0"), acm = ports.dev("ttyACM0"), s0 = ports.dev("ttyS0");
    std::string by_id = ports.dev("serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0");
    std::string held = "in use by another program (pid " + std::to_string(ports.locker_pid()) + ")";
    const Expected expected[] = {
        {PortKind::configured, ports.dev("ttyUSB9"), ports.dev("ttyUSB9"), "COM2", "", "", "", "",
         "", "missing"},
        {PortKind::link, by_id, usb, "", "ftdi_sio", "0403:6001", "FTDI", "FT232R USB UART",
         "A1B2C3", "free"},
        {PortKind::device, usb, usb, "", "ftdi_sio", "0403:6001", "FTDI", "FT232R USB UART",
         "A1B2C3", "free"},
        {PortKind::device, acm, acm, "", "cdc_acm", "2341:0043", "Arduino \x1b[31mLLC", "Uno",
         "7543", held},
        {PortKind::device, s0, s0, "COM1", "serial8250", "", "", "", "", "the system console"},
    };
    std::vector<SerialPortEntry> found = list_serial_ports();
    ASSERT_EQ(found.size(), std::size(expected));
    for (size_t i = 0; i < found.size(); ++i)
        expect_entry(found[i], expected[i]);
}

// A port configured twice is listed once with both marks; a configured path that is no
// serial line says so.
TEST_F(PortListTest, ConfiguredPortsMarkedWhateverTheyAre) {
    setenv("PELTRA_COM1",
           ports.dev("serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0").c_str(), 1);
    setenv("PELTRA_COM2",
           ports.dev("serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0").c_str(), 1);
    std::vector<SerialPortEntry> found = list_serial_ports();
    ASSERT_EQ(found.size(), 4u);
    EXPECT_EQ(found[0].kind, PortKind::link);
    EXPECT_EQ(found[0].com, "COM1 COM2");

    setenv("PELTRA_COM1", ports.sys("class/tty/ttyS0/type").c_str(), 1);
    found = list_serial_ports();
    ASSERT_EQ(found.size(), 5u);
    EXPECT_EQ(found[0].com, "COM1");
    EXPECT_EQ(port_state_text(found[0]), "not a terminal device");

    // A network port is listed as configured, never connected to.
    setenv("PELTRA_COM1", "rfc2217://127.0.0.1:1", 1);
    found = list_serial_ports();
    ASSERT_EQ(found.size(), 5u);
    EXPECT_EQ(found[0].kind, PortKind::network);
    EXPECT_EQ(found[0].path, "rfc2217://127.0.0.1:1");
    EXPECT_EQ(found[0].com, "COM1");
    EXPECT_EQ(port_state_text(found[0]), "network port, not probed");
}

// A configured link is listed by its own name, with the device it leads to.
TEST_F(PortListTest, ConfiguredLinkGivesTheDeviceItLeadsTo) {
    std::string terminal = std::filesystem::canonical(ports.dev("ttyUSB0")).string();
    std::string link = ports.dev("corvane");
    std::filesystem::create_symlink(terminal, link);
    setenv("PELTRA_COM1", link.c_str(), 1);
    setenv("PELTRA_COM2", (link + "-gone").c_str(), 1);
    std::filesystem::create_symlink("nowhere/ttyUSB7", link + "-gone");
    std::vector<SerialPortEntry> found = list_serial_ports();
    ASSERT_GE(found.size(), 2u);
    EXPECT_EQ(found[0].path, link);
    EXPECT_EQ(found[0].device, terminal);
    EXPECT_EQ(port_state_text(found[0]), "free");
    EXPECT_EQ(found[1].path, link + "-gone");
    EXPECT_EQ(found[1].device, ports.dev("nowhere/ttyUSB7"));
    EXPECT_EQ(port_state_text(found[1]), "missing");
}

// Where a sysfs attribute should be, a FIFO or a link to a terminal: the listing neither
// waits on it nor opens the terminal, and the attribute is not known. A child process
// lists, so that a listing that would wait for ever ends with the test.
TEST_F(PortListTest, AttributesThatAreNoFilesAreNeitherWaitedOnNorOpened) {
    namespace fs = std::filesystem;
    std::string board = fs::canonical(ports.sys("class/tty/ttyACM0/device")).parent_path();
    std::string terminal = fs::canonical(ports.dev("ttyUSB0")).string();
    fs::remove(board + "/manufacturer");
    fs::create_symlink(terminal, board + "/manufacturer");
    fs::remove(board + "/product");
    ASSERT_EQ(mkfifo((board + "/product").c_str(), 0600), 0);
    fs::remove(ports.sys("class/tty/console/active"));
    ASSERT_EQ(mkfifo(ports.sys("class/tty/console/active").c_str(), 0600), 0);
    pid_t child = fork();
    if (child == 0) {
        alarm(10);
        (void)list_serial_ports();
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the listing waited";

    std::vector<SerialPortEntry> found = list_serial_ports();
    auto board_entry = std::find_if(found.begin(), found.end(), [&](const SerialPortEntry& e) {
        return e.path == ports.dev("ttyACM0");
    });
    ASSERT_NE(board_entry, found.end());
    EXPECT_EQ(board_entry->usb_id, "2341:0043");
    EXPECT_EQ(board_entry->manufacturer, "");
    EXPECT_EQ(board_entry->product, "");
    EXPECT_EQ(board_entry->serial, "7543");
    EXPECT_EQ(port_state_text(found.back()), "free") << "no console list, no console";
}

// Where to look after a refusal: the ports there are (not the console) for a missing one.
TEST_F(PortListTest, HintsNameThePortsFoundForAMissingOne) {
    EXPECT_EQ(serial_refusal_hint(SerialRefusal::no_such_device),
              "ports found: " + ports.dev("ttyUSB0") + ", " + ports.dev("ttyACM0"));
    for (SerialRefusal refusal :
         {SerialRefusal::in_use, SerialRefusal::permission_denied, SerialRefusal::system_console})
        EXPECT_EQ(serial_refusal_hint(refusal), "see peltra list-ports") << to_number(refusal);
    // The network's reasons point at the server, not at this machine's ports.
    for (SerialRefusal refusal : {SerialRefusal::connection_refused, SerialRefusal::no_such_host,
                                  SerialRefusal::in_use_remote})
        EXPECT_EQ(serial_refusal_hint(refusal), "") << to_number(refusal);
}

TEST(PortListScenario, HintOnAMachineWithoutPorts) {
    std::string empty = ::testing::TempDir();
    setenv("PELTRA_DEV_ROOT", (empty + "no-dev").c_str(), 1);
    setenv("PELTRA_SYS_ROOT", (empty + "no-sys").c_str(), 1);
    EXPECT_EQ(serial_refusal_hint(SerialRefusal::no_such_device), "no serial port found");
    unsetenv("PELTRA_DEV_ROOT");
    unsetenv("PELTRA_SYS_ROOT");
}

}  // namespace
}  // namespace peltra
