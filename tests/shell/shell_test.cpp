/*
 * Runs the whole program against a fake host and checks the start, the main menu, the port switch
 * and the way out. A test first sets up the ports and queues its keys, then calls run_peltra,
 * which uses them up. The condition queued with a key also serves as a probe: it inspects the
 * screen and ports at the moment the program waits for that key, then returns true to let the key
 * through. Checks after run_peltra cover what the program leaves behind, such as tones, open ports
 * and the cleared screen. The last test calls the key functions directly, without the program.
 */
#include <gtest/gtest.h>

#include "frame/frame.h"
#include "frame/program_state.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/serial/serial_refusal.h"
#include "shell/startup.h"
#include "support/fake_host.h"
#include "support/fake_ports.h"

namespace peltra {
namespace {

using testing::attribute_at;
using testing::expect_cursor_at;
using testing::expect_terminal_key_hints;
using testing::FakeHost;
using testing::row_text;
using testing::screen_shows;
using testing::screen_text;
using testing::ScriptedDevice;
using testing::text_at;

// The options that do not depend on the ports, in screen order from row 7; the sixth is checked
// apart because its text changes.
const std::string menu_lines[] = {
    "1)  Communicate with the Corvane",
    "2)  DownLoad a Text File to the Corvane",
    "3)  DownLoad an EEPROM Dump File to the Corvane",
    "4)  UpLoad Corvane Button Contents to a Text File",
    "5)  UpLoad Corvane EEPROM Contents to a File",
};

struct ShellTest : ::testing::Test {
    FakeHost host;
    std::string menu_screen;  // the screen as it stood when the first key was typed

    void remember_menu_then(BiosKey key) {
        host.press_when(
            [this] {
                // Only the first look is kept, so a condition asked again later cannot replace the
                // picture with a changed screen.
                if (menu_screen.empty()) menu_screen = screen_text();
                return true;
            },
            key);
    }
    // The bar's colour tells the ports apart: 0x1F for COM1, 0x20 otherwise. It covers columns 0
    // to 78, and column 79 keeps the normal 0x07. The failed column is printed, and the ASSERT
    // leaves this helper only, not the calling test.
    void expect_title_bar(int port) {
        uint8_t bar = port == 1 ? 0x1F : 0x20;
        for (int c = 0; c < 79; ++c)
            ASSERT_EQ(attribute_at(0, c), bar) << c;
        EXPECT_EQ(attribute_at(0, 79), 0x07);
        EXPECT_EQ(text_at(0, 1, 17), "   PELTRA   V1.02");
        EXPECT_EQ(text_at(0, 18, 16), "      Port: COM" + std::to_string(port));
        EXPECT_EQ(text_at(0, 34, 6), "      ");
    }
    // Pass an empty option6 when only one port was found; row 12 must then be blank.
    void expect_menu(const std::string& option6) {
        EXPECT_EQ(text_at(5, 35, 7), "OPTIONS");
        EXPECT_EQ(attribute_at(5, 35), 0x0F);
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(text_at(7 + i, 17, menu_lines[i].size()), menu_lines[i]);
            EXPECT_EQ(attribute_at(7 + i, 17), 0x07);
        }
        // The whole row is compared, so leftovers of a longer text would show. The 37 characters
        // of the switch option give 17 + 37 + 26 = 80. Keep option6 within 63 characters, since
        // the subtraction is unsigned and would wrap around.
        EXPECT_EQ(text_at(12, 0, 80),
                  std::string(17, ' ') + option6 + std::string(63 - option6.size(), ' '));
        EXPECT_EQ(row_text(13), std::string(80, ' '));
        EXPECT_EQ(text_at(14, 17, 15), "0)  Exit to DOS");
        EXPECT_FALSE(cursor_hidden());
    }
};

TEST_F(ShellTest, OnlyCom1) {
    host.port(2).present = false;
    host.press_when(
        [this] {
            expect_title_bar(1);
            expect_menu("");
            EXPECT_EQ(text_at(17, 25, 30), "Response : (1,2,3,4,5 or 0) : ");
            // The prompt is 30 characters long and starts at column 25, so the cursor waits at 25
            // + 30 = 55.
            expect_cursor_at(17, 55);
            return true;
        },
        ordinary_key('0'));
    EXPECT_TRUE(run_peltra());  // option 0: the program's end as a success
    // The vectors must match in full, so a missing, extra, repeated or reordered setting fails
    // here.
    EXPECT_EQ(host.port(1).line_options,
              (std::vector<std::pair<int, int>>{{1, 6}, {2, 0}, {3, 3}, {4, 0}, {9, 0}}));
    EXPECT_FALSE(host.port(1).is_open);
    for (int r = 0; r < 25; ++r)
        EXPECT_EQ(row_text(r), std::string(80, ' '));
    int row, column;
    get_cursor(row, column);
    // Neither value should be negative, so a sum of 0 means the cursor is at the top left corner.
    EXPECT_EQ(row + column, 0);
    EXPECT_FALSE(cursor_hidden());
}

TEST_F(ShellTest, OnlyCom2) {
    host.port(1).present = false;
    host.press_when(
        [this] {
            expect_title_bar(2);
            expect_menu("");
            return true;
        },
        ordinary_key('6'));  // not offered: beeps, menu redrawn unchanged
    host.press(ordinary_key('0'));
    run_peltra();
    EXPECT_EQ(program.active_port, 2);
    // ASSERT rather than EXPECT, because the next lines index the first tone and must not run on
    // an empty list.
    ASSERT_EQ(host.tones.size(), 1u);
    EXPECT_EQ(host.tones[0].frequency_hz, 450);
    EXPECT_EQ(host.tones[0].ticks, 9);
    EXPECT_FALSE(host.port(2).is_open);
}

// Both ports are present unless a test removes one, so the menu offers option 6. After each switch
// the new port must be open and the other one closed.
TEST_F(ShellTest, BothPortsSwitchTwice) {
    host.press_when(
        [this] {
            expect_title_bar(1);
            expect_menu("6)  Change I/O Port From COM1 to COM2");
            EXPECT_EQ(text_at(17, 25, 32), "Response : (1,2,3,4,5,6 or 0) : ");
            return true;
        },
        ordinary_key('6'));
    host.press_when(
        [this] {
            expect_title_bar(2);
            expect_menu("6)  Change I/O Port From COM2 to COM1");
            EXPECT_TRUE(host.port(2).is_open);
            EXPECT_FALSE(host.port(1).is_open);
            return true;
        },
        ordinary_key('6'));
    host.press_when(
        [this] {
            expect_title_bar(1);
            EXPECT_TRUE(host.port(1).is_open);
            EXPECT_FALSE(host.port(2).is_open);
            return true;
        },
        ordinary_key('0'));
    run_peltra();
    // No keys left means each probe was reached; a probe that never ran would otherwise pass
    // unnoticed.
    EXPECT_EQ(host.keys_left(), 0u);
    EXPECT_TRUE(host.tones.empty());
    EXPECT_EQ(host.port(2).opens, 2);  // the probe and the switch
}

TEST_F(ShellTest, FailedSwitchBeepsAndKeepsTheOldPort) {
    // The probe changes the host while the program runs: COM2 is there when the menu is built, so
    // option 6 is offered, but gone by the time the 6 arrives.
    host.press_when(
        [this] {
            host.port(2).present = false;  // unplugged after the probe
            return true;
        },
        ordinary_key('6'));
    host.press_when(
        [this] {
            expect_title_bar(1);
            expect_menu("6)  Change I/O Port From COM1 to COM2");
            EXPECT_TRUE(host.port(1).is_open);
            return true;
        },
        ordinary_key('0'));
    run_peltra();
    // The one beep is for the failed switch, and COM1 must be open and active again afterwards.
    EXPECT_EQ(host.tones.size(), 1u);
    EXPECT_EQ(program.active_port, 1);
}

TEST_F(ShellTest, KeysThatAreNoOptionBeepAndLeaveTheScreen) {
    // '/' comes just before '0' in ASCII and '7' just after the last option, so both ends of the
    // accepted range are tested. '6' is left out because it is a valid option with two ports.
    const BiosKey invalid[] = {ordinary_key('7'),       ordinary_key('9'),
                               ordinary_key('x'),       ordinary_key(13),
                               ordinary_key(27),        extended_key(scan::f1),
                               extended_key(scan::f10), extended_key(alt_scan_code('x')),
                               ordinary_key('/')};
    // The first key goes through the helper so that the picture is taken before any beep; the loop
    // below therefore starts at 1.
    remember_menu_then(invalid[0]);
    for (size_t i = 1; i < std::size(invalid); ++i)
        host.press(invalid[i]);
    std::string after;
    host.press_when(
        [&] {
            after = screen_text();
            return true;
        },
        ordinary_key('0'));
    run_peltra();
    // One beep for each refused key, and none for the closing 0.
    EXPECT_EQ(host.tones.size(), std::size(invalid));
    EXPECT_EQ(after, menu_screen);
}

TEST_F(ShellTest, NoPortMessageThenEnd) {
    host.port(1).present = false;
    host.port(2).present = false;
    host.press_when(
        [this] {
            EXPECT_EQ(text_at(6, 20, 40), "No COM Port Found, Press any Key to EXIT");
            EXPECT_EQ(attribute_at(0, 0), 0x20);
            // With no port found the title shows COM0, in the same 0x20 colour as for COM2.
            EXPECT_EQ(text_at(0, 18, 16), "      Port: COM0");
            return true;
        },
        ordinary_key('x'));
    EXPECT_FALSE(run_peltra());
    EXPECT_EQ(host.keys_left(), 0u);
    EXPECT_FALSE(screen_shows("No COM Port"));
}

// Under the no-port message, one line per port: its path and why it could not be used. A
// path too long for the row moves the line left, then is shortened at its front. Below
// them, where to look: the ports found for a missing port (cut at the row's end when too
// long), the list of ports for the others, one line for each different hint.
TEST(ShellScenario, NoPortSaysWhyForEachPortAndWhereToLook) {
    testing::FakePorts machine;
    std::string found = "Ports found: " + machine.dev("ttyUSB0") + ", " + machine.dev("ttyACM0");
    // Hints start at column 20, which leaves 60 columns; a longer list keeps 57 characters plus
    // three dots.
    if (found.size() > 60) found = found.substr(0, 57) + "...";
    const std::string see = "See peltra list-ports";
    // row8 and row9 hold the text with its indent, as the port lines can move left. row11 and
    // row12 hold the bare hint, and an empty one stands for a blank row.
    struct Case {
        SerialRefusal com1_refusal, com2_refusal;
        const char* com1_path;
        std::string row8, row9, row11, row12;
    };
    // A named string, because the case below keeps only a pointer into it and the text must
    // outlive the loop.
    const std::string usb = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0";
    // Hints follow the order of the ports, so a missing COM1 puts the found ports first and a
    // missing COM2 puts them second. In the long-path case the line starts at column 1 and fills
    // the row: 1 + 6 for "COM1  " + 3 dots + 35 of the path + 35 for the reason = 80.
    const Case cases[] = {
        {SerialRefusal::no_such_device, SerialRefusal::system_console, "/dev/ttyUSB0",
         std::string(20, ' ') + "COM1  /dev/ttyUSB0: missing",
         std::string(20, ' ') + "COM2  /dev/ttyS1: the system console", found, see},
        {SerialRefusal::permission_denied, SerialRefusal::in_use, "/dev/ttyACM0",
         std::string(20, ' ') + "COM1  /dev/ttyACM0: permission denied (dialout group)",
         std::string(20, ' ') + "COM2  /dev/ttyS1: in use by another program", see, ""},
        {SerialRefusal::not_a_terminal, SerialRefusal::own_terminal, "/tmp/notes.txt",
         std::string(20, ' ') + "COM1  /tmp/notes.txt: not a terminal device",
         std::string(20, ' ') + "COM2  /dev/ttyS1: the terminal PELTRA runs in", see, ""},
        {SerialRefusal::permission_denied, SerialRefusal::no_such_device, usb.c_str(),
         " COM1  ...I_FT232R_USB_UART_A1B2C3-if00-port0: permission denied (dialout group)",
         std::string(20, ' ') + "COM2  /dev/ttyS1: missing", see, found},
        {SerialRefusal::no_such_device, SerialRefusal::no_such_device, "/dev/ttyUSB0",
         std::string(20, ' ') + "COM1  /dev/ttyUSB0: missing",
         std::string(20, ' ') + "COM2  /dev/ttyS1: missing", found, ""},
    };
    auto hint_row = [](const std::string& hint) {
        return testing::padded_row(hint.empty() ? "" : std::string(20, ' ') + hint);
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that each host is gone before the next one is made; a
        // fixture would keep a second host alive beside it.
        FakeHost fresh;  // a fresh program for each case
        // The path must be set before run_peltra; the final 1 overwrites the value of the previous
        // case.
        setenv("PELTRA_COM1", c.com1_path, 1);
        fresh.port(1).present = false;
        fresh.port(1).refusal = c.com1_refusal;
        fresh.port(2).present = false;
        fresh.port(2).refusal = c.com2_refusal;
        fresh.press_when(
            [&] {
                EXPECT_EQ(text_at(6, 20, 40), "No COM Port Found, Press any Key to EXIT");
                EXPECT_EQ(row_text(7), std::string(80, ' '));
                EXPECT_EQ(row_text(8), testing::padded_row(c.row8));
                EXPECT_EQ(row_text(9), testing::padded_row(c.row9));
                EXPECT_EQ(attribute_at(8, 20), 0x07);
                EXPECT_EQ(row_text(10), std::string(80, ' '));
                EXPECT_EQ(row_text(11), hint_row(c.row11));
                EXPECT_EQ(row_text(12), hint_row(c.row12));
                return true;
            },
            ordinary_key('x'));
        EXPECT_FALSE(run_peltra());
        EXPECT_EQ(fresh.keys_left(), 0u);
    }
    // The environment belongs to the whole process, so the path is removed for the tests that
    // follow.
    unsetenv("PELTRA_COM1");
}

TEST_F(ShellTest, BytesReceivedAtTheMenuWaitInThePortWindow) {
    host.port(2).present = false;
    ScriptedDevice device;
    // The port keeps a pointer to this local device, so it must stay alive until run_peltra
    // returns.
    host.port(1).far_end = &device;
    device.send_at(1'000'000, "hello");
    // The bytes are sent at 1,000,000 and this key is held back until after 2,000,000, so they
    // arrive while the menu is waiting. The x is no option and leaves the menu up for the next
    // probe.
    host.press_when([&] { return host.now() > 2'000'000; }, ordinary_key('x'));
    host.press_when(
        [] {
            EXPECT_FALSE(screen_shows("hello"));
            return true;
        },
        ordinary_key('1'));
    host.press_when(
        [] {
            // The frame's corner is at (1, 0), so the text starts at (2, 1) and its five
            // characters leave the cursor at column 6.
            EXPECT_EQ(text_at(2, 1, 5), "hello");
            EXPECT_EQ(cell_at(1, 0).character, 0xDA);
            EXPECT_EQ(attribute_at(1, 0), 0x0F);
            expect_terminal_key_hints();
            expect_cursor_at(2, 6);
            return true;
        },
        extended_key(scan::f10));
    host.type("0");
    run_peltra();
    EXPECT_EQ(host.keys_left(), 0u);
}

// A transfer looks for F10 between the bytes it sends. A key check that waited for input
// would hold up every byte by an idle moment: an EEPROM image of 77,000 characters took
// hours on the real host.
TEST_F(ShellTest, KeyChecksAnswerAtOnce) {
    uint8_t character = 0;
    uint16_t scan_code = 0;
    const uint64_t start = host.now();
    EXPECT_EQ(key_waiting(character, scan_code), 0);
    EXPECT_EQ(discard_keys(), 0);
    EXPECT_EQ(host.now(), start);
    host.type("ab");
    EXPECT_EQ(key_waiting(character, scan_code), 1);
    EXPECT_EQ(character, 'a');
    // Looking at a waiting key does not take it: the 'a' read above is still queued, so two keys
    // are discarded, not one.
    EXPECT_EQ(discard_keys(), 2);
    EXPECT_EQ(key_waiting(character, scan_code), 0);
    EXPECT_EQ(host.now(), start);
}

}  // namespace
}  // namespace peltra
