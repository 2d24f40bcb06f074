#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "frame/port_io.h"
#include "frame/program_state.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/console.h"
#include "platform/screen/screen.h"
#include "platform/screen/windows.h"
#include "shell/menu.h"
#include "shell/startup.h"
#include "support/fake_host.h"
#include "support/port_fixture.h"
#include "terminal/terminal_mode.h"

namespace peltra {
namespace {

using testing::attribute_at;
using testing::expect_cursor_at;
using testing::expect_terminal_key_hints;
using testing::FakeHost;
using testing::row_text;
using testing::screen_shows;
using testing::ScriptedDevice;
using testing::text_at;
using testing::window_left;
using testing::window_top;

// COM1 open with a scripted device on it and its port window on the screen, as menu
// option 1 leaves it for terminal_mode.
struct TerminalTest : testing::PortWindowTest {
    // Runs terminal mode until F10; the keys must have been scripted already.
    void run_terminal_then_leave() {
        host.press(extended_key(scan::f10));
        terminal_mode();
        EXPECT_EQ(host.keys_left(), 0u);
    }
};

TEST_F(TerminalTest, CharactersSharingNumbersWithFunctionKeysAreSentTheKeysAreNot) {
    host.type("?");
    host.press(extended_key(scan::f5));
    host.press_when_shown("Enter File Name", extended_key(scan::f10));  // no capture file
    host.type("D;");
    // A mark on the status row shows whether F1 gave the screen back through a fresh frame.
    host.press_when(
        [] {
            write_at(23, 0, "mark");
            return true;
        },
        extended_key(scan::f1));
    host.press_when_shown("No HELP Files Found", ordinary_key('n'));
    host.press_when(
        [] {
            EXPECT_EQ(row_text(23), std::string(80, ' '));
            EXPECT_TRUE(window_shown(program.current_port_window));
            EXPECT_EQ(cell_at(1, 0).character, 0xDA);
            expect_terminal_key_hints();
            EXPECT_FALSE(cursor_hidden());
            return true;
        },
        ordinary_key('x'));
    run_terminal_then_leave();
    EXPECT_EQ(sent(), "?D;x");
    EXPECT_TRUE(host.tones.empty());
    EXPECT_FALSE(window_shown(program.current_port_window));
}

TEST_F(TerminalTest, ControlKeysAreSentAsTheirSingleByte) {
    host.press(ordinary_key(13));
    host.press(ordinary_key(8));
    host.press(ordinary_key(27));
    host.press(ordinary_key(3));  // Ctrl-C is a key here, not a signal
    host.press(ordinary_key(0xE9));
    run_terminal_then_leave();
    EXPECT_EQ(sent(), "\r\b\x1b\x03\xe9");
    EXPECT_TRUE(host.tones.empty());
}

TEST_F(TerminalTest, OtherExtendedKeysBeepAndSendNothing) {
    const uint8_t scan_codes[] = {scan::f2,           scan::f3,          scan::f4,   scan::f9,
                                  scan::f11,          scan::up,          scan::down, scan::left,
                                  scan::right,        scan::page_up,     scan::home, scan::del,
                                  alt_scan_code('x'), alt_scan_code('d')};
    for (uint8_t code : scan_codes)
        host.press(extended_key(code));
    run_terminal_then_leave();
    EXPECT_EQ(sent(), "");
    ASSERT_EQ(host.tones.size(), std::size(scan_codes));
    for (const auto& tone : host.tones) {
        EXPECT_EQ(tone.frequency_hz, 450);
        EXPECT_EQ(tone.ticks, 9);
    }
}

TEST_F(TerminalTest, ReceivedBytesFollowTheTeletypeRules) {
    device.send_at(1'000'000, std::string("ab\a\0c\x1b\r\nxy", 10));
    host.press_when(
        [this] {
            if (!screen_shows("xy")) return false;
            EXPECT_EQ(host.bells, 1);
            EXPECT_EQ(text_at(window_top, window_left, 2), "ab");
            // BEL leaves no mark; NUL takes a cell of its own, which the terminal shows blank.
            EXPECT_EQ(cell_at(window_top, window_left + 2).character, 0x00);
            EXPECT_EQ(attribute_at(window_top, window_left + 2), normal_attribute);
            EXPECT_EQ(cell_at(window_top, window_left + 3).character, 'c');
            EXPECT_EQ(cell_at(window_top, window_left + 4).character, 0x1B);
            EXPECT_EQ(text_at(window_top + 1, window_left, 3), "xy ");
            return true;
        },
        extended_key(scan::f10));
    terminal_mode();
    EXPECT_EQ(host.keys_left(), 0u);
}

TEST_F(TerminalTest, PollPortReturnsBytesWithTheirSign) {
    device.send_at(0, "A\x7f\x80\xfe\xff");
    std::vector<int16_t> taken;
    for (int i = 0; i < 5; ++i)
        taken.push_back(poll_port());
    EXPECT_EQ(taken, (std::vector<int16_t>{'A', 127, -128, -2, -1}));
    EXPECT_EQ(poll_port(), 0);
}

TEST_F(TerminalTest, ReceivedNulCannotBeToldFromNothing) {
    device.send_at(0, std::string("\0", 1));
    EXPECT_EQ(poll_port(), 0);
    EXPECT_EQ(poll_port(), 0);
    int row, column;
    window_cursor(program.current_port_window, row, column);
    EXPECT_EQ(column, 1);  // but it was shown
}

TEST_F(TerminalTest, EchoOffTakesBytesWithoutShowingThem) {
    device.send_at(0, "hi\n");
    program.screen_echo_off = true;
    EXPECT_EQ(poll_port(), 'h');
    EXPECT_EQ(poll_port(), 'i');
    EXPECT_EQ(poll_port(), '\n');
    EXPECT_EQ(text_at(window_top, window_left, 3), "   ");
    int row, column;
    window_cursor(program.current_port_window, row, column);
    EXPECT_EQ(row + column, 0);
}

TEST_F(TerminalTest, CaptureShowsLaterBytesInBrightWhite) {
    device.send_at(0, "ab");
    poll_port();
    poll_port();
    program.capture_on = true;
    device.send_at(0, "cd");
    poll_port();
    poll_port();
    const uint8_t expected[] = {0x07, 0x07, 0x0F, 0x0F};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(attribute_at(window_top, window_left + i), expected[i]) << i;
    EXPECT_EQ(text_at(window_top, window_left, 4), "abcd");
}

TEST_F(TerminalTest, WithNoWindowSelectedBytesAreTakenAndShownNowhere) {
    std::string before = testing::screen_text();
    select_window(nullptr);
    device.send_at(0, "zz");
    EXPECT_EQ(poll_port(), 'z');
    EXPECT_EQ(poll_port(), 'z');
    EXPECT_EQ(testing::screen_text(), before);
    int row, column;
    window_cursor(program.current_port_window, row, column);
    EXPECT_EQ(row + column, 0);
}

// Through the menu: the conversation stays in the window between visits, and a line feed
// taken while the menu waits moves the hidden window's cursor.
TEST(TerminalScenario, WindowKeepsConversationAndCursorBetweenVisits) {
    FakeHost host;
    ScriptedDevice device;
    host.port(2).present = false;
    host.port(1).far_end = &device;
    device.send_at(1'000'000, "first\r\nsecond");
    device.send_at(3'000'000, "\n");
    host.type("1");
    host.press_when([] { return screen_shows("second"); }, extended_key(scan::f10));
    host.press_when(
        [&] {
            EXPECT_FALSE(screen_shows("second"));
            return host.now() > 4'000'000;
        },
        ordinary_key('1'));
    host.press_when(
        [] {
            EXPECT_EQ(text_at(window_top, window_left, 6), "first ");
            EXPECT_EQ(text_at(window_top + 1, window_left, 7), "second ");
            expect_cursor_at(window_top + 2, window_left + 6);
            EXPECT_FALSE(cursor_hidden());
            expect_terminal_key_hints();
            return true;
        },
        extended_key(scan::f10));
    host.type("0");
    run_peltra();
    EXPECT_EQ(host.keys_left(), 0u);
    EXPECT_EQ(host.port(1).sent, "");
}

// Echoes every byte a millisecond later, as the device does at command level.
void echo_each_byte(ScriptedDevice& device) {
    device.on_receive = [](uint8_t byte, uint64_t now_us, ScriptedDevice& self) {
        self.send_at(now_us + 1000, std::string(1, static_cast<char>(byte)));
    };
}

// Unplugged in terminal mode and plugged in again: the title bar names the port and its
// path (shortened at the front to fit) while the device is away and gives the maker's
// notice back after; typing goes to the device again without leaving the terminal.
TEST_F(TerminalTest, UnpluggedDeviceIsNamedInTheTitleBarUntilItIsBack) {
    setenv("PELTRA_COM1", "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3-if00-port0", 1);
    echo_each_byte(device);
    testing::FakePort& port = host.port(1);
    port.away_from_us = host.now() + 1'000'000;
    port.back_at_us = host.now() + 4'000'000;
    const std::string maker = text_at(0, 40, 39);
    host.type("a");
    host.press_when(
        [this, &port] {
            if (text_at(0, 40, 4) != "COM1") return false;
            EXPECT_LE(host.now(), port.away_from_us + 300'000);
            EXPECT_EQ(text_at(0, 40, 39), "COM1 unplugged: ...RT_A1B2C3-if00-port0");
            for (int c = 40; c < 79; ++c)
                EXPECT_EQ(attribute_at(0, c), 0x1F) << c;
            EXPECT_EQ(text_at(0, 1, 33), "   PELTRA   V1.02      Port: COM1");
            return true;
        },
        ordinary_key('b'));  // lost: nothing at the far end
    host.press_when(
        [this, &port, &maker] {
            if (text_at(0, 40, 39) != maker) return false;
            EXPECT_GE(host.now(), port.back_at_us);
            EXPECT_LE(host.now(), port.back_at_us + 1'300'000);
            return true;
        },
        ordinary_key('c'));
    host.press_when([] { return text_at(window_top, window_left, 3) == "ac "; },
                    extended_key(scan::f10));
    terminal_mode();
    unsetenv("PELTRA_COM1");
    EXPECT_EQ(host.keys_left(), 0u);
    EXPECT_EQ(sent(), "ac");
    EXPECT_EQ(host.port(1).opens, 2);
}

// The same on COM2 when it is the active port: the notice names COM2 on its green bar.
TEST(TerminalScenario, UnpluggedCom2IsNamedInItsTitleBar) {
    FakeHost host;
    ScriptedDevice device;
    echo_each_byte(device);
    host.port(1).present = false;
    testing::FakePort& port = host.port(2);
    port.away_from_us = host.now() + 1'000'000;
    port.back_at_us = host.now() + 3'000'000;
    setenv("PELTRA_COM2", "/dev/ttyUSB1", 1);
    host.type("1");
    host.press_when(
        [] {
            if (text_at(0, 40, 4) != "COM2") return false;
            EXPECT_EQ(text_at(0, 40, 39),
                      testing::padded_row("COM2 unplugged: /dev/ttyUSB1").substr(0, 39));
            EXPECT_EQ(attribute_at(0, 40), 0x20);
            return true;
        },
        ordinary_key('b'));
    host.press_when([] { return text_at(0, 40, 4) != "COM2"; }, ordinary_key('c'));
    host.press_when([] { return text_at(window_top, window_left, 2) == "c "; },
                    extended_key(scan::f10));
    host.type("0");
    port.far_end = &device;
    run_peltra();
    unsetenv("PELTRA_COM2");
    EXPECT_EQ(host.keys_left(), 0u);
    EXPECT_EQ(port.sent, "c");
    EXPECT_EQ(port.opens, 3);  // the probe at start-up, the open, the return
}

// A paste far larger than the line takes while the device takes nothing for 3 s: every
// byte goes out in order once the line moves, what the device sends meanwhile shows at
// once, and F10 leaves only after the keys before it have gone.
TEST_F(TerminalTest, APasteWaitsForTheLineAndLosesNothing) {
    host.port(1).refuse_writes_until_us = host.now() + 3'000'000;
    device.send_at(host.now() + 1'000'000, "meanwhile");
    bool shown_before_first_byte = false;
    device.on_receive = [&](uint8_t, uint64_t, ScriptedDevice&) {
        if (sent().size() == 1) shown_before_first_byte = screen_shows("meanwhile");
    };
    std::string paste;
    for (int i = 0; i < 30'000; ++i)
        paste.push_back(static_cast<char>('a' + i % 26));
    host.type(paste);
    run_terminal_then_leave();
    EXPECT_EQ(sent(), paste);
    EXPECT_TRUE(shown_before_first_byte);
    EXPECT_GE(host.now(), 3'000'000u);
}

}  // namespace
}  // namespace peltra
