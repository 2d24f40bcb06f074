/*
 * Checks windows and console output by writing bytes and reading back characters, attributes and
 * cursor positions from the fake host's screen. A window test creates a window, shows it and then
 * writes; the write calls name no window, so they act on the selected one. Each shown window has
 * its contents start at screen row 5, column 10, so window cell (r, c) is read back at (5 + r, 10
 * + c). The last test prints straight to the screen, without a window.
 */
#include "platform/screen/windows.h"

#include <gtest/gtest.h>

#include "platform/screen/console.h"
#include "platform/screen/screen.h"
#include "support/fake_host.h"

namespace peltra {
namespace {

using testing::attribute_at;
using testing::expect_cursor_at;
using testing::FakeHost;
using testing::text_at;

constexpr WindowPlace place_at(int row, int column) {
    return {1, 0, row, column};
}
constexpr WindowBorder boxed{1, 0x0F, 0};
constexpr WindowBorder plain{0, 0, 0};

struct WindowTest : ::testing::Test {
    FakeHost host;

    Window* shown_window(int rows, int columns, WindowBorder border = plain) {
        Window* w = create_window(rows, columns, 0x07);
        show_window(w, place_at(5, 10), border);
        return w;
    }
    void write(const std::string& text) {
        // A char may be signed, so the cast keeps bytes from 0x80 up at 128 to 255 instead of
        // turning them negative.
        for (char c : text)
            write_window_char(static_cast<uint8_t>(c), -1, -1);
    }
};

// 43 x 80 is accepted, although the screen has 25 rows; one more row, one more column or zero rows
// gives a null pointer.
TEST_F(WindowTest, CreateRefusesSizesBeyondTheKit) {
    EXPECT_EQ(create_window(44, 10, 7), nullptr);
    EXPECT_EQ(create_window(10, 81, 7), nullptr);
    EXPECT_EQ(create_window(0, 10, 7), nullptr);
    EXPECT_NE(create_window(43, 80, 7), nullptr);
}

// Each case writes bytes into a shown 3 x 5 window at (5, 10) and checks where the window
// cursor ends and what the window's first row shows.
struct TeletypeCase {
    const char* bytes;
    int cursor_row, cursor_column;
    const char* top_row;
};

TEST_F(WindowTest, TeletypeRules) {
    // For "1\n\n\n2" the cursor is at (0, 1) after the 1, two LFs take it to (2, 1), and the third
    // scrolls the 1 away; the 2 then leaves it at (2, 2).
    const TeletypeCase cases[] = {
        {"ab", 0, 2, "ab   "},
        {"abc\b\bX", 0, 2, "aXc  "},         // BS moves left and erases nothing
        {"\bA", 0, 1, "A    "},              // BS stops at column 0
        {"abc\rX", 0, 1, "Xbc  "},           // CR to column 0
        {"ab\nX", 1, 3, "ab   "},            // LF keeps the column
        {"abcdeF", 1, 1, "abcde"},           // wraps at the right edge
        {"a\a", 0, 1, "a    "},              // BEL leaves no mark
        {"1\n\n\n2", 2, 2, "     "},         // LF past the last row scrolls
        {"12345abcdeVWXYZ", 2, 0, "abcde"},  // filling the last cell scrolls at once
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        // One host serves all the cases, so the windows are reset for each case to start with its
        // own.
        reset_windows();
        Window* w = shown_window(3, 5);
        write(c.bytes);
        int row, column;
        window_cursor(w, row, column);
        EXPECT_EQ(row, c.cursor_row);
        EXPECT_EQ(column, c.cursor_column);
        EXPECT_EQ(text_at(5, 10, 5), c.top_row);
    }
}

TEST_F(WindowTest, ScrolledRowIsBlankInTheWindowAttribute) {
    Window* w = create_window(2, 4, 0x1E);
    show_window(w, place_at(5, 10), plain);
    write("abcd");
    write_window_char('x', 15, 4);
    // After the wrap the x stands in the last row, so this LF scrolls. The x moves up with its own
    // attribute, 4 * 16 + 15 = 0x4F, while the new row takes the window's 0x1E.
    write("\n");
    EXPECT_EQ(text_at(5, 10, 4), "x   ");
    EXPECT_EQ(attribute_at(5, 10), 0x4F);
    EXPECT_EQ(text_at(6, 10, 4), "    ");
    EXPECT_EQ(attribute_at(6, 11), 0x1E);
}

TEST_F(WindowTest, ShowSavesTheScreenAndHideRestoresIt) {
    set_cursor(4, 9);
    paint_chars(2, 0, '#', 80 * 3);
    // The border lies outside the contents: top row 5 - 1 = 4, bottom row 5 + 2 = 7, left column
    // 10 - 1 = 9, right column 10 + 3 = 13.
    Window* w = shown_window(2, 3, boxed);
    EXPECT_EQ(cell_at(4, 9).character, 0xDA);
    EXPECT_EQ(cell_at(4, 13).character, 0xBF);
    EXPECT_EQ(cell_at(7, 9).character, 0xC0);
    EXPECT_EQ(cell_at(5, 9).character, 0xB3);
    EXPECT_EQ(attribute_at(4, 9), 0x0F);
    hide_window(w);
    EXPECT_EQ(text_at(4, 9, 5), "#####");
    EXPECT_EQ(attribute_at(5, 10), 0x02);
}

TEST_F(WindowTest, HiddenWindowKeepsReceivingAndShowsItWhenRedisplayed) {
    Window* w = shown_window(3, 10);
    write("one");
    hide_window(w);
    // Hiding keeps the window selected. The CR is needed because an LF alone would leave the
    // cursor in column 3.
    write("\r\ntwo");
    EXPECT_EQ(text_at(6, 10, 3), "   ");
    redisplay_window(w);
    EXPECT_EQ(text_at(5, 10, 3), "one");
    EXPECT_EQ(text_at(6, 10, 3), "two");
    expect_cursor_at(6, 13);
}

// Unlike hiding, destroying does not put back what the window covered.
TEST_F(WindowTest, DestroyLeavesTheScreenAndSelectsNothing) {
    Window* w = shown_window(2, 10);
    write("kept");
    EXPECT_EQ(destroy_window(w), 0);
    EXPECT_EQ(text_at(5, 10, 4), "kept");
    EXPECT_EQ(selected_window(), nullptr);
    write("lost");  // no window selected: shown nowhere
    EXPECT_EQ(text_at(5, 10, 4), "kept");
}

TEST_F(WindowTest, WriteTextAndClearUseTheWindowColours) {
    Window* w = create_window(2, 20, 0x17);
    show_window(w, place_at(5, 10), plain);
    write_window_text(1, 3, 0, "NAME.CVX", -1, -1, 0);
    EXPECT_EQ(text_at(6, 13, 8), "NAME.CVX");
    EXPECT_EQ(attribute_at(6, 13), 0x17);
    int row, column;
    // Writing text leaves the cursor at the start of the text, not behind it.
    window_cursor(w, row, column);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(column, 3);
    write_window_text(1, 15, 0, "0123456789", -1, -1, 0);  // cut at the window's end
    EXPECT_EQ(text_at(6, 25, 5), "01234");
    scroll_window(0, -1, -1, false);
    EXPECT_EQ(text_at(6, 13, 8), "        ");
    EXPECT_EQ(attribute_at(6, 13), 0x17);
}

TEST_F(WindowTest, ConsoleOutputKeepsCellColoursAndScrollsAtTheBottom) {
    set_cursor(3, 0);
    paint_chars(15, 1, ' ', 10);
    // The tab moves to column 8 and the cells keep the painted 0x1F, because console output
    // replaces characters only.
    console_print("Hi\tX");
    EXPECT_EQ(text_at(3, 0, 10), "Hi      X ");
    EXPECT_EQ(attribute_at(3, 1), 0x1F);
    set_cursor(0, 0);
    console_print("top");
    set_cursor(24, 78);
    console_print("abc");  // the wrap at the last cell scrolls at once
    EXPECT_EQ(text_at(23, 78, 2), "ab");
    EXPECT_EQ(text_at(24, 0, 1), "c");
    EXPECT_EQ(text_at(0, 0, 3), "   ");  // the first row scrolled away
}

}  // namespace
}  // namespace peltra
