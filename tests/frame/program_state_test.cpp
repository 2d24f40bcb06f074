/*
 * Checks that a single call of reset_program undoes what an earlier run left in shared state: the
 * global program, the screen, the keyboard, the port, the open file, the file search and the
 * recalled line. run_a_while first disturbs that state through the ordinary calls, then the test
 * resets and looks at the parts in turn. The disturbing has to come first, as a reset that did
 * nothing could pass on a fresh program.
 */
#include "frame/program_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "files/console_line.h"
#include "link/transfer_frame.h"
#include "platform/files/directory_search.h"
#include "platform/files/text_file.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/serial/port_paths.h"
#include "support/fake_host.h"
#include "support/port_fixture.h"
#include "support/screen_snapshot.h"
#include "support/temp_directory.h"

namespace peltra {
namespace {

using testing::FakeHost;
using testing::read_file;
using testing::ScriptedDevice;
using testing::TempDirectory;
using testing::write_file;

// What a program that has run a while leaves behind: COM1 open with its window on the
// screen, a line typed (which F3 would recall), a key looked at and left waiting, a file
// being written, a replacing file kept beside the old one, a file search under way, a port
// path chosen and the menu's settings changed.
void run_a_while(FakeHost& host, ScriptedDevice& device) {
    ASSERT_TRUE(testing::open_com1(host, device));
    write_window_bytes("received");
    host.type("old line\r");
    set_cursor(9, 0);
    char line[80];
    // The result is the length of the line without its Return: "old line" is 8 characters.
    ASSERT_EQ(read_console_line("", line, sizeof line), 8);
    BiosKey key;
    host.type("k");
    ASSERT_TRUE(bios_key_waiting(key));

    write_file("OLD.CVX", "old");
    program.current_file.reset(open_text_file("OLD.CVX", OpenMode::replace));
    write_char(program.current_file.get(), 'n');
    bool kept_beside;
    close_unfinished_current_file(kept_beside);
    ASSERT_TRUE(kept_beside);
    program.current_file.reset(open_text_file("CAPTURE.CVC", OpenMode::write));
    set_file_buffer(program.current_file.get(), program.file_buffer, file_buffer_size);
    // The file is left open with no flush here, so getting this byte to disk is left to
    // reset_program.
    write_char(program.current_file.get(), 'x');

    FileEntry entry;
    ASSERT_EQ(find_first_file("*.*", 0, entry), 0);
    set_serial_port_path(1, "/dev/ttyPELTRA9");
    std::strcpy(program.default_extension, "CVC");
    // These four flags get the opposite of the values expected after the reset, so a flag the
    // reset skipped would show.
    program.capture_on = program.screen_echo_off = true;
    program.full_screen = program.menu_running = false;
}

TEST(ProgramStateTest, OneResetBeginsAFreshProgram) {
    FakeHost host;
    TempDirectory directory;
    ScriptedDevice device;
    // A failed ASSERT inside the helper returns only from the helper, so this wrapper is needed to
    // stop the test as well.
    ASSERT_NO_FATAL_FAILURE(run_a_while(host, device));
    ASSERT_NE(testing::trimmed_screen(), testing::golden_screen({}));

    reset_program();

    EXPECT_EQ(testing::trimmed_screen(), testing::golden_screen({}));
    EXPECT_FALSE(host.port(1).is_open);
    EXPECT_EQ(program.current_port_window, nullptr);
    EXPECT_EQ(program.port_window_slot[0], nullptr);
    EXPECT_EQ(program.active_port, 0);
    BiosKey key;
    EXPECT_FALSE(bios_key_waiting(key)) << "the key looked at is gone";
    EXPECT_EQ(program.current_file, nullptr);
    EXPECT_EQ(read_file("CAPTURE.CVC"), "x") << "the open file was written out and closed";
    FileEntry entry;
    EXPECT_EQ(find_next_file(entry), 18) << "no search under way";
    EXPECT_STRNE(serial_port_path(1), "/dev/ttyPELTRA9");
    EXPECT_STREQ(program.default_extension, "");
    EXPECT_STREQ(program.selected_file_name, "");
    EXPECT_FALSE(program.capture_on);
    EXPECT_FALSE(program.screen_echo_off);
    EXPECT_TRUE(program.full_screen);
    EXPECT_TRUE(program.menu_running);

    // If "old line" were still remembered, F3 would bring it back and the read would return 8
    // instead of 0.
    host.press(extended_key(scan::f3));
    host.type("\r");
    set_cursor(9, 0);
    char line[80];
    EXPECT_EQ(read_console_line("", line, sizeof line), 0) << "F3 finds no line to recall";
}

}  // namespace
}  // namespace peltra
