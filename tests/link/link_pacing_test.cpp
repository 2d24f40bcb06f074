#include "link/link_pacing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <vector>

#include "frame/frame.h"
#include "frame/port_io.h"
#include "frame/program_state.h"
#include "link/transfer_frame.h"
#include "platform/files/text_file.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/console.h"
#include "platform/screen/screen.h"
#include "platform/screen/windows.h"
#include "platform/serial/serial.h"
#include "shell/menu.h"
#include "support/fake_host.h"
#include "support/port_fixture.h"
#include "support/temp_directory.h"

namespace peltra {
namespace {

using testing::FakeHost;
using testing::row_text;
using testing::screen_shows;
using testing::ScriptedDevice;
using testing::text_at;
using testing::window_left;
using testing::window_top;

constexpr uint64_t second = 1'000'000;

// A transfer's state once its file is chosen: the port open with a scripted device on it,
// and the port window on the screen.
struct PacingTest : testing::PortWindowTest {
    // Presses a key once text is shown, after check has looked at that screen; returns
    // where to find the moment (virtual microseconds) at which the text was first shown.
    uint64_t* key_when_shown(const std::string& text, std::function<void()> check = {}) {
        auto shown_at = std::make_shared<uint64_t>(0);
        host.press_when(
            [this, text, shown_at, check] {
                if (!screen_shows(text)) return false;
                *shown_at = host.now();
                if (check) check();
                return true;
            },
            ordinary_key('x'));
        held_.push_back(shown_at);
        return shown_at.get();
    }

  private:
    std::vector<std::shared_ptr<uint64_t>> held_;
};

std::string temporary_path(const char* name) {
    return (std::filesystem::temp_directory_path() /
            (std::string("peltra_pacing_") + std::to_string(getpid()) + "_" + name))
        .string();
}

std::string file_contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---- wait_reply

struct LimitCase {
    int16_t limit;
    uint64_t start_in_second_us;  // where inside a second of the clock it reads the clock
};

class WaitReplyLimit : public PacingTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(WaitReplyLimit, SilentDeviceTimesOutAfterMoreThanNMinusOneAtMostNSeconds) {
    const LimitCase c = GetParam();
    std::string path = temporary_path("timeout.txt");
    program.current_file.reset(open_text_file(path.c_str(), OpenMode::write));
    ASSERT_NE(program.current_file, nullptr);
    write_char(program.current_file.get(), 'p');
    write_char(program.current_file.get(), '\n');
    // A NUL waiting at the start is taken by the first poll, so the clock is read at once.
    uint64_t start = 40 * second + c.start_in_second_us;
    host.set_time(start);
    device.send_at(start, std::string("\0", 1));
    write_at(23, 50, "earlier status");
    write_at(24, 65, "<F10> to ABORT");
    uint64_t* shown_at = key_when_shown("Press Any Key to Return to the OPTIONS Menu", [] {
        EXPECT_EQ(row_text(23), "Response Timeout - Operation Cancelled" + std::string(42, ' '));
        EXPECT_EQ(row_text(24), std::string(18, ' ') +
                                    "Press Any Key to Return to the OPTIONS Menu" +
                                    std::string(19, ' '));
        EXPECT_TRUE(cursor_hidden());
        EXPECT_TRUE(window_shown(program.current_port_window));
    });

    EXPECT_EQ(wait_reply(c.limit), 0);

    double elapsed = static_cast<double>(*shown_at - start) / second;
    EXPECT_GT(elapsed, c.limit - 1);
    EXPECT_LE(elapsed, c.limit);
    EXPECT_EQ(host.keys_left(), 0u);
    EXPECT_EQ(program.current_file, nullptr);
    EXPECT_EQ(file_contents(path), "p\r\n");  // closed with what was written
    EXPECT_FALSE(window_shown(program.current_port_window));
    EXPECT_EQ(sent(), "");
    std::remove(path.c_str());
}

INSTANTIATE_TEST_SUITE_P(JustAfterAndJustBeforeASecondBoundary, WaitReplyLimit,
                         ::testing::Values(LimitCase{2, 1}, LimitCase{2, 999'999}, LimitCase{30, 1},
                                           LimitCase{30, 999'999}));

TEST_F(PacingTest, TimeOutBytesStillShownWhileTheMessageWaits) {
    device.send_at(10 * second, "late");
    key_when_shown("late");
    EXPECT_EQ(wait_reply(2), 0);
    EXPECT_EQ(host.keys_left(), 0u);
    EXPECT_EQ(program.current_file, nullptr);  // nothing open: nothing to close
}

TEST_F(PacingTest, ReplyAlreadyWaitingReturnsAtOnce) {
    device.send_at(0, "AB");
    uint64_t before = host.now();
    EXPECT_EQ(wait_reply(2), 'A');
    EXPECT_EQ(wait_reply(30), 'B');
    EXPECT_EQ(host.now(), before);
    EXPECT_EQ(text_at(window_top, window_left, 2), "AB");
}

TEST_F(PacingTest, NulIsNoReplyAndHighBytesAre) {
    device.send_at(second, std::string("\0\0", 2));
    device.send_at(second + 500'000, "\x80");
    device.send_at(2 * second + 600'000, "\xff");
    EXPECT_EQ(wait_reply(2), -128);
    EXPECT_EQ(host.now(), second + 500'000);
    EXPECT_EQ(wait_reply(2), -1);
    EXPECT_EQ(host.keys_left(), 0u);
}

TEST_F(PacingTest, PacedSendWaitsForTheEcho) {
    device.on_receive = [](uint8_t byte, uint64_t now, ScriptedDevice& self) {
        self.send_at(now + 300'000, std::string(1, static_cast<char>(byte)));
    };
    EXPECT_TRUE(paced_send('Q', 2));
    EXPECT_TRUE(paced_send('R', 2));
    EXPECT_EQ(sent(), "QR");
    EXPECT_EQ(host.now(), 500'000 + 600'000);
    EXPECT_EQ(text_at(window_top, window_left, 3), "QR ");
}

// The menu polls the port once after every key before it acts on the key: that poll must
// not hold the choice back for an idle moment.
TEST_F(PacingTest, ThePortPollAfterAKeyDoesNotWait) {
    host.type("3");
    uint16_t code;
    EXPECT_EQ(read_key(code), 1);
    uint64_t taken_at = host.now();
    EXPECT_EQ(poll_port(), 0);
    EXPECT_EQ(host.now(), taken_at);
    EXPECT_EQ(poll_port(), 0);  // nothing taken since: an idle moment
    EXPECT_GT(host.now(), taken_at);
}

// A key typed while the program waits for the device, and not looked at until later (a
// transfer looks for F10 only at its own points): the wait blocks on the line and the clock
// (FakeHost stops a program that keeps looking at a waiting key without waiting), and the
// key is still there to be read afterwards.
TEST_F(PacingTest, AReplyWaitBlocksWhileATypedKeyWaits) {
    device.send_at(2'600'000, "a");
    host.press_at(700'000, testing::f10);
    EXPECT_EQ(wait_reply(3), 'a');
    EXPECT_EQ(host.now(), 2'600'000u);
    uint16_t code;
    EXPECT_EQ(read_key(code), 0);
    EXPECT_EQ(code, scan::f10);
}

TEST_F(PacingTest, AwaitReplyTakesTheLimitAfreshForEveryReply) {
    // Each reply comes within a second of the last; together they take longer than the limit.
    device.send_at(1'400'000, "a");
    device.send_at(2'300'000, "k");  // the letter, not yet the one awaited
    device.send_at(3'200'000, "O");
    device.send_at(4'100'000, "K");
    EXPECT_TRUE(await_reply('K', 2));
    EXPECT_EQ(host.now(), 4'100'000);
    EXPECT_EQ(host.keys_left(), 0u);
}

TEST_F(PacingTest, AwaitReplyTimesOutWhenTheCharacterNeverComes) {
    device.send_at(second, "abc");
    key_when_shown("Response Timeout - Operation Cancelled");
    EXPECT_FALSE(await_reply('k', 3));
    EXPECT_FALSE(window_shown(program.current_port_window));
}

// ---- wake_device

struct WakeCase {
    const char* name;
    std::vector<std::pair<uint64_t, std::string>> replies;  // after the greeting
    bool answered;
};

class WakeDevice : public PacingTest, public ::testing::WithParamInterface<WakeCase> {};

TEST_P(WakeDevice, TwoLineFeedsWithinTwoSeconds) {
    const WakeCase& c = GetParam();
    uint64_t start = host.now();
    for (const auto& [after, bytes] : c.replies)
        device.send_at(start + after, bytes);
    uint64_t* shown_at = key_when_shown("Press any Key to Return to the OPTIONS Menu");

    EXPECT_EQ(wake_device(), c.answered);

    EXPECT_EQ(sent(), "\r\x1b\r");
    EXPECT_FALSE(program.screen_echo_off);
    // The greeting's answers are never shown.
    EXPECT_EQ(text_at(window_top, window_left, 10), std::string(10, ' '));
    if (c.answered) {
        EXPECT_EQ(host.keys_left(), 1u);
        EXPECT_FALSE(screen_shows("No Response"));
    } else {
        EXPECT_EQ(host.keys_left(), 0u);
        EXPECT_GT(*shown_at - start, second);
        EXPECT_LE(*shown_at - start, 2 * second);
        EXPECT_EQ(text_at(10, 18, 41), "No Response Received from Corvane on COM1");
        EXPECT_EQ(text_at(12, 18, 43), "Press any Key to Return to the OPTIONS Menu");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WakeDevice,
    ::testing::Values(
        WakeCase{"both_at_once", {{1000, "\r\n\r\n"}}, true},
        WakeCase{"among_other_bytes", {{1000, std::string("x\n\0y", 4)}, {900'000, "z\n"}}, true},
        WakeCase{"second_at_2_5_s", {{0, "\n"}, {2'500'000, "\n"}}, false},
        WakeCase{"only_one", {{1000, "\r\n"}}, false}, WakeCase{"silent", {}, false}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(PacingTest, WakeDeviceNamesTheActivePort) {
    (void)close_port(1);  // open since SetUp: COM2 takes its place
    open_port_window(2);
    host.press_when([] { return screen_shows("Press any Key"); }, ordinary_key('x'));
    EXPECT_FALSE(wake_device());
    EXPECT_EQ(text_at(10, 18, 41), "No Response Received from Corvane on COM2");
    EXPECT_EQ(host.port(2).sent, "\r\x1b\r");
}

// ---- stop_sequence

TEST_F(PacingTest, StopSequenceOnASilentLineSendsOneSpaceAndPausesInRealTime) {
    for (unsigned count : {1000u, 5000u}) {
        host.port(1).sent.clear();
        uint64_t before = host.now();
        EXPECT_TRUE(stop_sequence(count));
        EXPECT_EQ(sent(), " ");
        EXPECT_EQ(host.now() - before, count * 20u);  // 20 ms and 100 ms
    }
}

TEST_F(PacingTest, StopSequenceEndsOnceADeviceStopsSending) {
    // Each of the first three spaces is answered by 15 bytes at 4800 baud (one every
    // 2.08 ms), about 31 ms of output: longer than a 20 ms pause.
    int bursts = 0;
    device.on_receive = [&bursts](uint8_t byte, uint64_t now, ScriptedDevice& self) {
        if (byte != ' ' || bursts++ >= 3) return;
        for (int i = 0; i < 15; ++i)
            self.send_at(now + 2083 * static_cast<uint64_t>(i), "L");
    };
    uint64_t start = host.now();
    EXPECT_TRUE(stop_sequence(1000));
    EXPECT_GE(sent().size(), 4u);  // every burst met by another space
    EXPECT_EQ(sent(), std::string(sent().size(), ' '));
    // The last burst ends about 70 ms after the first space; one silent pause then ends it.
    EXPECT_LT(host.now() - start, 120'000u);
    EXPECT_EQ(poll_port(), 0);
    EXPECT_EQ(text_at(window_top, window_left, 5), "     ");  // discarded, never shown
}

// Counted as a time-out is: more than 9 and at most 10 seconds, and one more pause.
TEST_F(PacingTest, StopSequenceGivesUpOnALineThatNeverFallsSilent) {
    for (uint64_t start : {40 * second + 1, 100 * second + 999'999}) {
        host.set_time(start);
        for (uint64_t t = start; t < start + 30 * second; t += 2083)
            device.send_at(t, "~");
        EXPECT_FALSE(stop_sequence(1000));
        double elapsed = static_cast<double>(host.now() - start) / second;
        EXPECT_GT(elapsed, 9.0);
        EXPECT_LE(elapsed, 10.02);
        EXPECT_GT(sent().size(), 400u);
        EXPECT_EQ(sent(), std::string(sent().size(), ' '));
        host.port(1).sent.clear();
    }
}

// ---- show_file_path

// Runs the test in a directory and goes back to the one before.
struct InDirectory {
    std::filesystem::path before = std::filesystem::current_path();
    explicit InDirectory(const std::filesystem::path& there) {
        std::filesystem::current_path(there);
    }
    ~InDirectory() { std::filesystem::current_path(before); }
};

std::string path_shown_at(int row, int column) {
    set_cursor(row, column);
    show_file_path();
    std::string text = row_text(row).substr(column);
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST(ShowFilePath, FullPathsAreShownAsTheyAre) {
    FakeHost host;
    std::snprintf(program.selected_file_name, selected_file_name_size, "/srv/corvane/BACKUP.CVX");
    EXPECT_EQ(path_shown_at(23, 20), "/srv/corvane/BACKUP.CVX");
}

TEST(ShowFilePath, RelativeNamesFollowTheWorkingDirectoryAndOneSeparator) {
    FakeHost host;
    std::filesystem::path directory =
        std::filesystem::canonical(std::filesystem::temp_directory_path());
    InDirectory in(directory);
    std::snprintf(program.selected_file_name, selected_file_name_size, "sub/PROG.CVX");
    EXPECT_EQ(path_shown_at(23, 20), directory.string() + "/sub/PROG.CVX");
}

TEST(ShowFilePath, AtTheRootNoSecondSeparator) {
    FakeHost host;
    InDirectory in("/");
    std::snprintf(program.selected_file_name, selected_file_name_size, "PROG.CVX");
    EXPECT_EQ(path_shown_at(23, 20), "/PROG.CVX");
}

// Folders are Linux names (UTF-8), typed names are the screen's CP437: each part shows in
// CP437, as the browser shows names, '?' for a character the code page lacks.
TEST(ShowFilePath, FoldersOutsideAsciiShowAsNamesDo) {
    struct Case {
        const char* what;
        std::string folder, typed, shown;
    };
    const Case cases[] = {
        {"\"d\xC3\xA9\" and a typed \"\x82\"", "d\xC3\xA9", "\x82.CVC", "/d\x82/\x82.CVC"},
        {"an ASCII name", "d\xC3\xA9", "PROG.CVX", "/d\x82/PROG.CVX"},
        {"a euro sign", "eur\xE2\x82\xAC", "\x82.CVC", "/eur?/\x82.CVC"},
        {"a typed folder below", "d\xC3\xA9", "\x82/A.CVC", "/d\x82/\x82/A.CVC"},
    };
    FakeHost host;
    testing::TempDirectory directory;
    for (const Case& c : cases) {
        testing::make_directory(c.folder);
        InDirectory in(c.folder);
        std::snprintf(program.selected_file_name, selected_file_name_size, "%s", c.typed.c_str());
        blank_cells(23, 0, 80);
        EXPECT_EQ(path_shown_at(23, 0), directory.path() + c.shown) << c.what;
    }
}

TEST(ShowFilePath, APathTooLongForTheRowIsShortenedAtItsFront) {
    FakeHost host;
    std::string name = "/" + std::string(70, 'd') + "/END.CVX";
    std::snprintf(program.selected_file_name, selected_file_name_size, "%s", name.c_str());
    set_cursor(23, 20);
    show_file_path();
    EXPECT_EQ(text_at(23, 20, 60), "..." + name.substr(name.size() - 57));
    EXPECT_EQ(row_text(24), std::string(80, ' '));
}

}  // namespace
}  // namespace peltra
