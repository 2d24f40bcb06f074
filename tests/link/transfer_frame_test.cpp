/*
 * Checks the screen, keyboard and file steps around a transfer: its title, its status rows, the
 * abort key, the hand-over to terminal mode and the closing of the current file. The tests share a
 * fixture that supplies a fake host with its own clock and key queue, a scripted device on port 1
 * and the port window. They set the global program state first, call the function, then read back
 * screen cells, bytes sent and keys left.
 */
#include "link/transfer_frame.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "frame/frame.h"
#include "frame/program_state.h"
#include "platform/files/text_file.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/console.h"
#include "platform/screen/screen.h"
#include "platform/screen/windows.h"
#include "shell/menu.h"
#include "support/fake_host.h"
#include "support/port_fixture.h"
#include "transfer/hand_over.h"

namespace peltra {
namespace {

using testing::attribute_at;
using testing::expect_terminal_key_row;
using testing::row_text;
using testing::text_at;

using FrameTest = testing::PortWindowTest;

TEST_F(FrameTest, TitleIsPrintedOverABrightBar) {
    // The port window's text also starts on row 2, so it is hidden before the title is drawn
    // there.
    hide_port_window(1);
    draw_title_bar();
    show_transfer_title(18, 60, "DownLoad an EEPROM Dump File to the Corvane");
    EXPECT_EQ(text_at(2, 18, 44), "DownLoad an EEPROM Dump File to the Corvane ");
    // The bar is 60 cells wide from column 18, so its last cell is 18 + 60 - 1 = 77. Columns 17
    // and 78 must keep the plain attribute.
    EXPECT_EQ(attribute_at(2, 17), 0x07);
    EXPECT_EQ(attribute_at(2, 18), 0x0F);
    EXPECT_EQ(attribute_at(2, 77), 0x0F);
    EXPECT_EQ(attribute_at(2, 78), 0x07);
}

TEST_F(FrameTest, StatusLinesNameTheFileAndTheAbortKey) {
    std::snprintf(program.selected_file_name, selected_file_name_size, "/data/BUTTONS.CVX");
    show_transfer_status("UpLoading to : ");
    EXPECT_EQ(row_text(23), " UpLoading to : /data/BUTTONS.CVX" + std::string(47, ' '));
    EXPECT_EQ(text_at(24, 65, 15), "<F10> to ABORT ");
}

TEST_F(FrameTest, OnlyTheExtendedF10Aborts) {
    struct Case {
        BiosKey key;
        bool aborts;
    };
    // 'D' is character 68 and F10 is scan code 68, so the number alone cannot decide; the key must
    // also be an extended one.
    const Case cases[] = {{extended_key(scan::f10), true},
                          {ordinary_key('D'), false},  // the same number as F10
                          {extended_key(scan::f5), false},
                          {ordinary_key(27), false}};
    for (const Case& c : cases) {
        host.press(c.key);
        EXPECT_EQ(abort_key_pressed(), c.aborts);
        EXPECT_EQ(host.keys_left(), 0u);  // taken either way
    }
    EXPECT_FALSE(abort_key_pressed());  // no key waiting
    EXPECT_EQ(host.port(1).sent, "");
}

// Keys typed during the transfer are dropped; the key that ends the wait is the first one
// terminal mode handles.
TEST_F(FrameTest, HandOverToTheTerminalKeepsTheKeyThatEndedTheWait) {
    write_at(23, 1, "DownLoad Complete");
    write_at(24, 0, "closing counts");
    host.type("typed during the transfer");
    uint64_t later = host.now() + 1'000'000;
    device.send_at(later - 500'000, "ok");
    // The key is held back for one second of the host's clock, so the device's bytes, due half a
    // second earlier, can reach the screen first. The screen is checked inside the condition
    // because terminal mode changes it afterwards.
    host.press_when(
        [&] {
            if (host.now() < later) return false;
            EXPECT_EQ(text_at(2, 1, 3), "ok ");  // the device was polled meanwhile
            expect_terminal_key_row();
            return true;
        },
        ordinary_key('G'));
    host.press_when(
        [] {
            EXPECT_EQ(row_text(23), std::string(80, ' '));
            return true;
        },
        extended_key(scan::f10));
    enter_terminal_after_transfer(true);
    // Only the key that ended the wait goes to the device; none of the text typed earlier may
    // appear here.
    EXPECT_EQ(host.port(1).sent, "G");
    EXPECT_EQ(host.keys_left(), 0u);
    EXPECT_FALSE(window_shown(program.current_port_window));
}

TEST_F(FrameTest, ClosingTheCurrentFileForgetsIt) {
    EXPECT_EQ(close_current_file(), 0);  // none open
    std::string path = ::testing::TempDir() + "peltra_frame_close.txt";
    program.current_file.reset(open_text_file(path.c_str(), OpenMode::write));
    ASSERT_NE(program.current_file, nullptr);
    EXPECT_EQ(close_current_file(), 0);
    EXPECT_EQ(program.current_file, nullptr);
    // A second close must find the pointer empty and succeed without touching the file again.
    EXPECT_EQ(close_current_file(), 0);
    std::remove(path.c_str());
}

}  // namespace
}  // namespace peltra
