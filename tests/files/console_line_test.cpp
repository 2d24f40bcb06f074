/*
 * Each test scripts its keys on a fake host first and then calls read_console_line, which takes
 * them until Return. The returned line is compared with the row of the fake screen as it stood
 * just before that Return, so the text and its echo are checked together. The reader keeps the
 * last non-empty line between calls, and the F3 test relies on that order of calls. The last test
 * opens a serial port to show that reading a line leaves its bytes waiting.
 */
#include "files/console_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frame/program_state.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/serial/serial.h"
#include "support/fake_host.h"

namespace peltra {
namespace {

using testing::FakeHost;
using testing::text_at;

struct ConsoleLineTest : ::testing::Test {
    FakeHost host;
    std::string screen_at_enter;  // row 9 as it stood when Return was pressed

    // Types keys, then Return once they have been echoed.
    void type_then_enter(const std::vector<BiosKey>& keys) {
        for (BiosKey key : keys)
            host.press(key);
        // The row is copied inside the condition, which runs before Return is handed over, so it
        // shows the line while it was still being edited.
        host.press_when(
            [this] {
                screen_at_enter = testing::row_text(9);
                return true;
            },
            ordinary_key('\r'));
    }
    std::string read_line(int limit = 67, const char* prompt = "Path : ") {
        // The default prompt is 7 characters long, so typing starts at column 7 + 7 = 14, the
        // offset the tests cut screen_at_enter at.
        set_cursor(9, 7);
        char buffer[100];
        int length = read_console_line(prompt, buffer, limit);
        EXPECT_EQ(length, static_cast<int>(strlen(buffer)));
        return buffer;
    }
};

std::vector<BiosKey> keys(const std::string& text) {
    std::vector<BiosKey> out;
    for (char c : text)
        out.push_back(ordinary_key(static_cast<uint8_t>(c)));
    return out;
}

std::vector<BiosKey> operator+(std::vector<BiosKey> a, const std::vector<BiosKey>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<BiosKey> f3 = {extended_key(scan::f3)};

TEST_F(ConsoleLineTest, EchoesThePromptAndTheTypingAtTheCursor) {
    type_then_enter(keys("data.cvx"));
    EXPECT_EQ(read_line(), "data.cvx");
    EXPECT_EQ(screen_at_enter.substr(0, 24), "       Path : data.cvx  ");
}

TEST_F(ConsoleLineTest, EditingKeysChangeTheLineAndTheScreenAlike) {
    struct Case {
        std::vector<BiosKey> typed;
        std::string line;
    };
    // In turn: two backspaces take c and b; backspaces on an empty line do nothing; Esc drops all
    // that was typed; Left, F1 and Tab leave the line as if they had not been pressed.
    const std::vector<Case> cases = {
        {keys("abc\b\bd"), "ad"},
        {keys("\b\bab"), "ab"},
        {keys("abc\x1bxy"), "xy"},
        {keys("ab") + std::vector<BiosKey>{extended_key(scan::left), extended_key(scan::f1)} +
             keys("\tc"),
         "abc"},
    };
    for (const Case& c : cases) {
        type_then_enter(c.typed);
        EXPECT_EQ(read_line(), c.line);
        // Columns 14 to 79 are 66 cells, all compared, so a character rubbed out of the line but
        // left on the screen fails the test.
        EXPECT_EQ(screen_at_enter.substr(14), c.line + std::string(66 - c.line.size(), ' '));
    }
}

TEST_F(ConsoleLineTest, TakesAtMostLimitMinusOneCharactersAndRingsForTheRest) {
    type_then_enter(keys("CVXYZ"));
    // The limit counts the terminating zero: with 4, C, V and X fit, while Y and Z each ring the
    // bell.
    EXPECT_EQ(read_line(4, ""), "CVX");
    EXPECT_EQ(host.bells, 2);
    EXPECT_EQ(screen_at_enter.substr(7, 4), "CVX ");
}

TEST_F(ConsoleLineTest, F3CopiesTheRestOfThePreviousLine) {
    type_then_enter(keys("samples/"));
    ASSERT_EQ(read_line(), "samples/");
    type_then_enter(f3);
    EXPECT_EQ(read_line(), "samples/");
    EXPECT_EQ(screen_at_enter.substr(14, 9), "samples/ ");
    // F3 copies from the position already reached: after three typed characters it adds "ples/".
    // The 13 characters typed next are longer than the 8 remembered, so there F3 adds nothing.
    type_then_enter(keys("SAM") + f3);
    EXPECT_EQ(read_line(), "SAMples/");
    type_then_enter(keys("a longer line") + f3);
    EXPECT_EQ(read_line(), "a longer line");
    type_then_enter({});  // an empty line keeps the earlier one for F3
    EXPECT_EQ(read_line(), "");
    type_then_enter(keys("x") + f3);
    EXPECT_EQ(read_line(), "x longer line");
    type_then_enter(f3);
    EXPECT_EQ(read_line(5, ""), "x lo") << "the recall stops at the limit";
}

TEST_F(ConsoleLineTest, EchoWrapsIntoTheNextRowAndBackspaceFollowsIt) {
    set_cursor(20, 76);
    // From column 76, a to d fill row 20 and e to g land in row 21. Five backspaces cross back
    // over the row end and leave "ab", so X goes to column 78.
    host.type("abcdefg\b\b\b\b\bX\r");
    char buffer[80];
    EXPECT_EQ(read_console_line("", buffer, 80), 3);
    EXPECT_STREQ(buffer, "abX");
    EXPECT_EQ(text_at(20, 76, 4), "abX ");
    EXPECT_EQ(text_at(21, 0, 4), "    ");
}

TEST_F(ConsoleLineTest, NothingIsTakenFromThePortWhileTheLineIsRead) {
    testing::ScriptedDevice device;
    host.port(1).far_end = &device;
    std::vector<uint8_t> queues(serial_buffer_size);
    ASSERT_EQ(open_port(1, receive_queue_size, transmit_queue_size, 4, 0x3F8, queues.data()),
              SerialStatus::done);
    program.active_port = 1;
    device.send_at(0, "xyz");
    // The key comes only after several looks at the keyboard, so a reader that polled the
    // port between those looks would take the bytes.
    int looks = 0;
    host.press_when([&] { return ++looks > 5; }, ordinary_key('a'));
    host.type("\r");
    EXPECT_EQ(read_line(), "a");
    int waiting = 0;
    uint16_t events = 0;
    (void)port_status(1, waiting, events);  // the port is open; the count tells
    EXPECT_EQ(waiting, 3);
    EXPECT_FALSE(testing::screen_shows("xyz"));
}

}  // namespace
}  // namespace peltra
