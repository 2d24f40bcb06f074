#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "frame/frame.h"
#include "frame/program_state.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/screen/windows.h"
#include "shell/menu.h"
#include "support/device_far_end.h"
#include "support/fake_host.h"
#include "support/file_size_limit.h"
#include "support/port_fixture.h"
#include "support/temp_directory.h"
#include "terminal/terminal_mode.h"

namespace peltra {
namespace {

using testing::attribute_at;
using testing::bright_white;
using testing::DeviceFarEnd;
using testing::expect_terminal_key_row;
using testing::f1;
using testing::f10;
using testing::f5;
using testing::padded_row;
using testing::read_file;
using testing::row_text;
using testing::screen_shows;
using testing::ScriptedDevice;
using testing::TempDirectory;
using testing::text_at;
using testing::window_colours;
using testing::write_file;

// Where the window shows text (the interior starts at row 2, column 1); -1 when it does not.
int window_row_of(const std::string& text) {
    for (int r = 2; r < 22; ++r) {
        if (row_text(r).find(text) != std::string::npos) return r;
    }
    return -1;
}

// The colour of text where the window shows it.
uint8_t colour_of(const std::string& text) {
    int row = window_row_of(text);
    if (row < 0) return 0xFF;
    return attribute_at(row, static_cast<int>(row_text(row).find(text)));
}

// Terminal mode on COM1 with a scripted device, in a fresh working directory. Each ordinary
// key the device receives is answered with what the test put in replies for it.
struct CaptureTest : testing::PortWindowTest {
    TempDirectory directory;
    std::map<uint8_t, std::string> replies;

    CaptureTest() {
        device.on_receive = [this](uint8_t byte, uint64_t now, ScriptedDevice& self) {
            auto reply = replies.find(byte);
            if (reply != replies.end()) self.send_at(now + 1000, reply->second);
        };
    }
    // F5, then name typed at the destination prompt once it asks.
    void start_capture(const std::string& name) {
        host.press(f5);
        host.press_when_shown("Enter File Name", ordinary_key(static_cast<uint8_t>(name[0])));
        host.type(name.substr(1) + "\r");
    }
    // Types key once the device's answer is on the screen (all of it taken and stored).
    void press_when_shown(const std::string& text, BiosKey key) {
        host.press_when_shown(text, key);
    }
    void run_terminal() {
        terminal_mode();
        EXPECT_EQ(host.keys_left(), 0u);
        EXPECT_FALSE(program.capture_on);
        EXPECT_EQ(program.current_file, nullptr);
    }
};

struct StoredCase {
    std::string received;
    std::string stored;
};

TEST_F(CaptureTest, StoresEveryReceivedByteButNulAndCr) {
    std::string high;
    for (int b = 0x80; b <= 0xFF; ++b)
        high.push_back(static_cast<char>(b));
    const StoredCase cases[] = {
        {"OK\r\n", "OK\r\n"},
        {std::string("N\0U\0L", 5), "NUL"},
        {"lone LF\nlone CR\rx", "lone LF\r\nlone CRx"},
        {"\x1A" + high, "\x1A" + high},
    };
    std::string received, stored;
    for (const StoredCase& c : cases) {
        received += c.received;
        stored += c.stored;
    }
    replies['g'] = received + "END";
    start_capture("log");
    press_when_shown("Capturing to : ", ordinary_key('g'));
    press_when_shown("END", f5);
    host.press_when(
        [this, &stored] {
            EXPECT_EQ(read_file("log.CVC"), stored + "END");  // all on disk once it ends
            return true;
        },
        f10);
    run_terminal();
    EXPECT_EQ(host.port(1).sent, "g");
}

TEST_F(CaptureTest, TheDeviceModelsListingIsCapturedByteForByte) {
    DeviceFarEnd model;
    ASSERT_TRUE(model.device.contents().set_button(3, {"play 1200", "stop"}, nullptr));
    host.port(1).far_end = &model;
    start_capture("listing");
    host.press_when_shown("Capturing to : ", ordinary_key(0x1B));
    host.type("M\r");
    host.press_when(
        [] {
            // The whole answer is in: the window's cursor stands below the closing "Ok".
            int row, column;
            window_cursor(program.current_port_window, row, column);
            int ok_row = window_row_of("Ok");
            return ok_row > 0 && row + 2 > ok_row;
        },
        f5);
    host.press(f10);
    run_terminal();
    EXPECT_EQ(read_file("listing.CVC"), "M\r\n" + model.device.listing());
    EXPECT_EQ(model.device.listing(), "BTN 3:PLAY 1200\r\nSTOP\r\n\r\nOk\r\n");
}

TEST_F(CaptureTest, AppendKeepsTheOldContentsAndDropsTheirTrailingCtrlZ) {
    write_file("OLD.CVC", "old line\r\n\x1A");
    replies['g'] = "new\r\nEND";
    start_capture("OLD");
    host.press_when_shown("Append, Overwrite, or Reselect", ordinary_key('a'));
    press_when_shown("Capturing to : ", ordinary_key('g'));
    press_when_shown("END", f5);
    host.press(f10);
    run_terminal();
    EXPECT_EQ(read_file("OLD.CVC"), "old line\r\nnew\r\nEND");
}

TEST_F(CaptureTest, ScreensAndColoursBeforeDuringAndAfter) {
    // Line ends first: a reply is wholly taken once its last letter is on the screen.
    replies['b'] = "\r\nBEFORE";
    replies['d'] = "\r\nDURING";
    replies['a'] = "\r\nAFTER";
    host.type("b");
    press_when_shown("BEFORE", f5);
    host.press_when(
        [] {
            if (!screen_shows("Enter File Name")) return false;
            EXPECT_EQ(text_at(2, 29, 30), padded_row("Capture Data to a File").substr(0, 30));
            for (int c = 29; c < 59; ++c)
                EXPECT_EQ(attribute_at(2, c), bright_white) << c;
            EXPECT_EQ(text_at(24, 40, 23), std::string(23, ' '));
            // Nothing is left of the terminal's hints, not the '<' of "<F1> - HELP" either.
            EXPECT_EQ(row_text(24),
                      padded_row(" <F1> - Directory" + std::string(48, ' ') + "<F10> to EXIT"));
            EXPECT_EQ(text_at(18, 2, 24), "Default File Ext: \".CVC\"");
            return true;
        },
        ordinary_key('s'));
    host.type("ession\r");
    host.press_when(
        [this] {
            if (!screen_shows("Capturing to : ")) return false;
            EXPECT_EQ(row_text(23),
                      padded_row(" Capturing to : " + directory.path() + "/session.CVC"));
            EXPECT_EQ(row_text(24), padded_row(std::string(40, ' ') + "<F5> - Turn Capture OFF"));
            EXPECT_EQ(text_at(0, 1, 17), "   PELTRA   V1.02");
            EXPECT_EQ(cell_at(1, 0).character, 0xDA);  // the port window is back
            EXPECT_FALSE(cursor_hidden());
            EXPECT_EQ(colour_of("BEFORE"), window_colours);
            return true;
        },
        ordinary_key('d'));
    press_when_shown("DURING", f5);
    press_when_shown("Turn Capture ON", ordinary_key('a'));
    host.press_when(
        [] {
            if (!screen_shows("AFTER")) return false;
            EXPECT_EQ(colour_of("BEFORE"), window_colours);
            EXPECT_EQ(colour_of("DURING"), bright_white);
            EXPECT_EQ(colour_of("AFTER"), window_colours);
            EXPECT_EQ(row_text(23), std::string(80, ' '));
            expect_terminal_key_row();
            return true;
        },
        f10);
    run_terminal();
    EXPECT_EQ(read_file("session.CVC"), "\r\nDURING");
    EXPECT_EQ(host.port(1).sent, "bda");
}

TEST_F(CaptureTest, F10EndsOnlyTheCaptureAndF1Beeps) {
    replies['g'] = "GO\r\n";
    start_capture("keys");
    press_when_shown("Capturing to : ", f1);
    host.press(f10);  // ends the capture
    host.press_when(
        [] {
            EXPECT_FALSE(program.capture_on);
            expect_terminal_key_row();
            return true;
        },
        ordinary_key('g'));       // still in the terminal: sent
    press_when_shown("GO", f10);  // leaves the terminal
    run_terminal();
    ASSERT_EQ(host.tones.size(), 1u);
    EXPECT_EQ(host.tones[0].frequency_hz, 450);
    EXPECT_EQ(host.port(1).sent, "g");
    EXPECT_EQ(read_file("keys.CVC"), "");
    EXPECT_FALSE(window_shown(program.current_port_window));
}

TEST_F(CaptureTest, NoFileChosenReturnsToTheTerminal) {
    replies['g'] = "GREY\r\n";
    host.press(f5);
    host.press_when_shown("Enter File Name", f10);
    host.press_when(
        [] {
            expect_terminal_key_row();
            EXPECT_EQ(cell_at(1, 0).character, 0xDA);
            return true;
        },
        ordinary_key('g'));
    host.press_when(
        [] {
            if (!screen_shows("GREY")) return false;
            EXPECT_EQ(colour_of("GREY"), window_colours);
            return true;
        },
        f10);
    run_terminal();
}

// A capture past the file-size limit, where every write fails as on a full disk: the
// failure is named on row 23 and the capture ends with the file closed, whether the write
// itself or the close fails.
struct FullDiskTest : CaptureTest {
    std::optional<testing::FileSizeLimit> limit;
    void SetUp() override {
        CaptureTest::SetUp();
        limit.emplace(0);
        start_capture("FULL");
    }
    static void expect_failure_shown(const char* name = "FULL.CVC") {
        EXPECT_EQ(row_text(23),
                  padded_row(std::string(" Write Error - Capture to \"") + name + "\" Stopped"));
        expect_terminal_key_row();
        EXPECT_FALSE(program.capture_on);
        EXPECT_EQ(program.current_file, nullptr);
    }
};

TEST_F(FullDiskTest, FailureAtTheCloseIsReported) {
    replies['g'] = "lost\r\n";
    press_when_shown("Capturing to : ", ordinary_key('g'));
    press_when_shown("lost", f5);
    host.press_when(
        [] {
            expect_failure_shown();
            return true;
        },
        f10);
    run_terminal();
}

TEST_F(FullDiskTest, FailedWriteStopsTheCaptureAtOnce) {
    replies['g'] = std::string(file_buffer_size + 100, 'x');  // more than the buffer holds
    replies['h'] = "HELLO";
    press_when_shown("Capturing to : ", ordinary_key('g'));
    host.press_when(
        [] {
            if (!screen_shows("Write Error")) return false;
            expect_failure_shown();
            return true;
        },
        ordinary_key('h'));  // the terminal goes on
    host.press_when(
        [] {
            if (!screen_shows("HELLO")) return false;
            EXPECT_EQ(colour_of("HELLO"), window_colours);
            EXPECT_EQ(text_at(23, 1, 11), "Write Error");  // until the screen is redrawn
            return true;
        },
        f10);
    run_terminal();
}

// Overwrite keeps the old file until the capture ends: a capture that stops on a write
// error leaves it as it was, and the message names the file that holds what came. One the
// user turns off takes the old file's place.
TEST_F(CaptureTest, OverwriteReplacesTheOldFileOnlyWhenTheCaptureEndsWell) {
    for (bool fails : {true, false}) {
        write_file("OLD.CVC", "old");
        std::optional<testing::FileSizeLimit> limit;
        if (fails) limit.emplace(2);
        std::string word = fails ? "first" : "second";
        replies['g'] = word;
        start_capture("OLD");
        host.press_when_shown("Append, Overwrite, or Reselect", ordinary_key('o'));
        press_when_shown("Capturing to : ", ordinary_key('g'));
        press_when_shown(word, f5);
        host.press_when(
            [fails] {
                if (fails) {
                    FullDiskTest::expect_failure_shown("OLD.CVC.part");
                } else {
                    EXPECT_EQ(row_text(23), padded_row(""));
                }
                return true;
            },
            f10);
        run_terminal();
        limit.reset();
        EXPECT_EQ(read_file("OLD.CVC"), fails ? "old" : "second");
        EXPECT_EQ(testing::file_exists("OLD.CVC.part"), fails);
        if (fails) {
            EXPECT_EQ(read_file("OLD.CVC.part"), "fi");
        }
        std::remove("OLD.CVC.part");
    }
}

}  // namespace
}  // namespace peltra
