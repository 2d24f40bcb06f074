// The row left out on a terminal of 24 rows: row 1 on every screen of the program, shown by
// walking through all of them; another row that carries nothing where a help index puts
// text on row 1.
#include "platform/screen/short_screen.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "help/help_menu.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/console.h"
#include "platform/screen/screen.h"
#include "platform/screen/windows.h"
#include "shell/startup.h"
#include "support/device_far_end.h"
#include "support/fake_host.h"
#include "support/temp_directory.h"

namespace peltra {
namespace {

using testing::DeviceFarEnd;
using testing::f1;
using testing::f10;
using testing::f5;
using testing::FakeHost;
using testing::padded_row;
using testing::row_text;
using testing::screen_shows;
using testing::ScriptedDevice;
using testing::TempDirectory;
using testing::write_file;

struct ShortScreenTest : ::testing::Test {
    FakeHost host;
};

TEST_F(ShortScreenTest, RowOneWhenItHoldsBlanksOrABorder) {
    EXPECT_EQ(row_to_leave_out(), 1);
    Window* window = create_window(20, 77, 7);
    show_window(window, {1, 0, 2, 1}, {1, 15, ' '});
    write_at(5, 10, "text on row 5");
    EXPECT_EQ(cell_at(1, 0).character, 0xDA);
    EXPECT_EQ(row_to_leave_out(), 1);
}

TEST_F(ShortScreenTest, TheFirstRowCarryingLeastWhenRowOneHoldsText) {
    struct Case {
        const char* name;
        std::vector<int> rows_with_text;
        int cursor_row;  // -1: hidden
        int left_out;
    };
    const Case cases[] = {
        {"text on row 1: the next blank row", {0, 1}, -1, 2},
        {"blank rows further down", {0, 1, 2, 3, 4}, -1, 5},
        {"not the row of a shown cursor", {0, 1, 2}, 3, 4},
        {"every row holds text: row 1 again", {}, -1, 1},
    };
    for (const Case& c : cases) {
        clear_screen();
        if (c.rows_with_text.empty()) {
            for (int row = 0; row < screen_rows; ++row)
                write_at(row, 0, "row %d", row);
        }
        for (int row : c.rows_with_text)
            write_at(row, 0, "row %d", row);
        set_cursor_shape(c.cursor_row < 0 ? 1 : 0, 12, 13, 1);
        set_cursor(c.cursor_row < 0 ? 0 : c.cursor_row, 0);
        EXPECT_EQ(row_to_leave_out(), c.left_out) << c.name;
    }
    // A bar of blanks in colour is seen, and is kept.
    clear_screen();
    set_cursor(1, 0);
    paint_chars(15, 1, ' ', 30);
    EXPECT_EQ(row_to_leave_out(), 2);
}

// One screen as the program waited for a key: which row a 24-row terminal leaves out, and
// row 1 as it stood.
struct Noted {
    std::string waiting_for;
    int left_out;
    std::string row_1;
};

const std::string blank_row(80, ' ');
const std::string top_border = "\xDA" + std::string(77, '\xC4') + "\xBF ";

// Keys typed as screens come up, each screen noted as the program looks for the key.
struct NotingTest : ShortScreenTest {
    TempDirectory directory;
    std::vector<Noted> noted;

    // Presses key once text is on the screen (and has stood settle_us, when given: a
    // transfer drops the keys typed before its closing message, and that drop must not take
    // this one), noting the screen then.
    void at(const std::string& text, BiosKey key, uint64_t settle_us = 0) {
        auto first_seen = std::make_shared<uint64_t>(0);
        host.press_when(
            [this, text, first_seen, settle_us] {
                if (!screen_shows(text)) return false;
                if (*first_seen == 0) *first_seen = host.now();
                if (host.now() - *first_seen < settle_us) return false;
                noted.push_back({text, row_to_leave_out(), row_text(1)});
                return true;
            },
            key);
    }
    void after(const std::string& text, BiosKey key) { at(text, key, 200'000); }
    void at(const std::string& text, const std::string& typed) {
        at(text, ordinary_key(static_cast<uint8_t>(typed[0])));
        host.type(typed.substr(1));
    }
    // Every key typed, and every screen noted leaves out row 1, which holds only blanks or
    // the port window's top border.
    void expect_row_one_left_out() {
        ASSERT_EQ(host.keys_left(), 0u) << "not every screen was reached";
        for (const Noted& screen : noted) {
            EXPECT_EQ(screen.left_out, 1) << "waiting for a key at " << screen.waiting_for;
            EXPECT_TRUE(screen.row_1 == blank_row || screen.row_1 == top_border)
                << "row 1 at " << screen.waiting_for << ": " << screen.row_1;
        }
    }
};

// The whole program on the device model, every screen visited with the keys a user types.
struct ScreenTour : NotingTest {
    DeviceFarEnd device;

    ScreenTour() {
        host.port(1).far_end = &device;
        host.port(2).present = false;
        for (const char* name : {"DEMO.CVX", "DEMO.CVE", "cv_help.txt"})
            copy(name, name);
        copy("cv_help.txt", "cv60help.txt");
    }
    void copy(const char* sample, const char* as) {
        std::filesystem::copy_file(std::string(PELTRA_SAMPLES_DIR) + "/" + sample,
                                   directory.path() + "/" + as);
    }
};

TEST_F(ScreenTour, EveryScreenLeavesOutRowOne) {
    const std::string terminal_keys = "<F1> - HELP";
    at("Response : (1,2,3,4,5", "1");
    at(terminal_keys, "hello\r");
    at(terminal_keys, f5);  // the capture prompt, the browser's questions, the capture
    at("Enter File Name", f1);
    at("Enter New Directory Path", "\r");
    at("Enter New File Extension", "\r");
    at("Enter File Name", "CAP\r");
    at("Capturing to", "x");
    at("Turn Capture OFF", f5);
    at(terminal_keys, f1);  // help: the subjects, an index, a page
    at("Select Subject", extended_key(scan::f4));
    at("Make Selection", "A");
    at("HELP", f10);
    at("Make Selection", f10);
    at(terminal_keys, f10);
    at("Response : (1,2,3,4,5", "2");  // a text download to its end
    at("Enter File Name", "DEMO\r");
    after("DownLoad Complete", f10);
    at("Response : (1,2,3,4,5", "3");  // an EEPROM download, aborted
    at("Enter File Name", "DEMO\r");
    at("Bytes Loaded", f10);
    after("Aborted", f10);
    at("Response : (1,2,3,4,5", "4");  // the buttons uploaded, twice into one file
    at("Select Button #", "\r");
    at("Enter File Name", "UP\r");
    after("UpLoad Complete", f10);
    at("Response : (1,2,3,4,5", "4");
    at("Select Button #", "1\r");
    at("Enter File Name", "UP\r");
    at("Already Exists", "O");
    after("UpLoad Complete", f10);
    at("Response : (1,2,3,4,5", "5");  // the EEPROM uploaded, aborted
    at("Enter File Name", "EE\r");
    at("Bytes Written", f10);
    after("Aborted", f10);
    at("Response : (1,2,3,4,5", f1);  // a key that is no option
    at("Response : (1,2,3,4,5", "0");
    run_peltra();
    expect_row_one_left_out();
}

// The messages of a device that does not answer, or answers the greeting only, of a folder
// without help files, and of a machine without ports.
TEST_F(NotingTest, TheMessageScreensLeaveOutRowOne) {
    ScriptedDevice device;
    bool answering = false;
    device.on_receive = [&answering](uint8_t byte, uint64_t now, ScriptedDevice& self) {
        if (answering && byte == '\r') self.send_at(now + 1000, "\r\n");
    };
    host.port(1).far_end = &device;
    host.port(2).present = false;
    write_file("DEMO.CVX", "BTN 1:\nSTILL\n\n");
    at("Response : (1,2,3,4,5", ordinary_key('2'));
    at("No Response Received", ordinary_key('x'));
    host.press_when(
        [&answering] {
            answering = true;
            return screen_shows("Response : (1,2,3,4,5");
        },
        ordinary_key('2'));
    at("Enter File Name", ordinary_key('D'));
    host.type("EMO\r");
    at("Response Timeout", ordinary_key('x'));
    at("Response : (1,2,3,4,5", ordinary_key('1'));
    at("<F1> - HELP", f1);
    at("No HELP Files Found", ordinary_key('x'));
    at("<F1> - HELP", f10);
    at("Response : (1,2,3,4,5", ordinary_key('0'));
    run_peltra();
    ASSERT_EQ(host.keys_left(), 0u) << "not every screen was reached";

    host.port(1).present = false;
    at("No COM Port Found", ordinary_key('x'));
    run_peltra();
    expect_row_one_left_out();
}

// The help index goes on from the end of the title bar's text: an index whose text starts
// on its second line puts it on row 1. A blank row further down is left out instead.
TEST_F(ShortScreenTest, AHelpIndexWithTextOnRowOneKeepsIt) {
    TempDirectory directory;
    write_file("cv_help.txt", "\nTOPICS OF THIS FILE\n\nA  the first topic\n\\A\nA page\n");
    std::string row_1;
    int left_out = -1;
    host.press_when(
        [&] {
            if (!screen_shows("Make Selection")) return false;
            row_1 = row_text(1);
            left_out = row_to_leave_out();
            return true;
        },
        f10);
    help_menu();
    EXPECT_EQ(row_1, padded_row("TOPICS OF THIS FILE"));
    EXPECT_EQ(left_out, 2);
}

}  // namespace
}  // namespace peltra
