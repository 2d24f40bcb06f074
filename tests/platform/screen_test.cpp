/*
 * Drives the drawing functions, which all act on one shared screen, and reads back the generation
 * number of each row, or the text and attributes that landed.
 */
#include "platform/screen/screen.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "support/fake_host.h"

namespace peltra {
namespace {

// Filler: the cases that use it look at which rows are marked, not at what the cells hold.
const Cell row_of_x[80] = {};

// The rows a renderer must draw again after each change, and only those.
TEST(ScreenTest, EachChangeMarksTheRowsItTouched) {
    testing::FakeHost host;
    std::set<int> all;
    for (int row = 0; row < screen_rows; ++row)
        all.insert(row);
    struct Case {
        const char* what;
        std::function<void()> change;
        std::set<int> rows;
    };
    const Case cases[] = {
        {"one cell",
         [] {
             put_cell(7, 79, Cell{'x', 0x1F});
         },
         {7}},
        {"the cursor only", [] { set_cursor(3, 3); }, {}},
        {"the cursor's shape", [] { set_cursor_shape(1, 0, 0, 1); }, {}},
        {"blanks into the next row", [] { blank_cells(4, 70, 20); }, {4, 5}},
        {"blanks ending at a row's end", [] { blank_cells(4, 70, 10); }, {4}},
        {"paint from the cursor",
         [] {
             set_cursor(10, 0);
             // 161 cells from column 0 fill rows 10 and 11 and put one cell in row 12.
             paint_chars(15, 1, ' ', 161);
         },
         {10, 11, 12}},
        {"paint of nothing", [] { paint_chars(15, 1, ' ', 0); }, {}},
        {"a cell off the screen", [] { put_cell(25, 0, Cell{}); }, {}},
        {"cells of one row", [] { put_cells(9, 0, row_of_x, 80); }, {9}},
        {"cells off the screen", [] { put_cells(9, 80, row_of_x, 4); }, {}},
        {"a scroll", [] { scroll_screen_up(); }, all},
        {"a clear", [] { clear_screen(); }, all},
    };
    for (const Case& c : cases) {
        // Taken before each change, so marks left by earlier cases on the same screen do not
        // count.
        uint64_t before = screen_generation();
        c.change();
        std::set<int> changed;
        for (int row = 0; row < screen_rows; ++row) {
            if (row_generation(row) > before) changed.insert(row);
        }
        EXPECT_EQ(changed, c.rows) << c.what;
    }
}

// Cells that would run past either edge of a row are left out; the rest land in place.
TEST(ScreenTest, PutCellsKeepsToItsRow) {
    testing::FakeHost host;
    Cell letters[6];
    for (int i = 0; i < 6; ++i)
        letters[i] = Cell{static_cast<uint8_t>('a' + i), 0x1E};
    // From column 77 only a, b and c fit, in columns 77 to 79. From column -2, a and b fall off
    // the left and c lands in column 0, so letters keep their places instead of shifting.
    put_cells(3, 77, letters, 6);
    put_cells(4, -2, letters, 6);
    EXPECT_EQ(testing::text_at(3, 76, 4), " abc");
    EXPECT_EQ(testing::text_at(4, 0, 5), "cdef ");
    EXPECT_EQ(testing::text_at(5, 0, 3), "   ");
    EXPECT_EQ(testing::attribute_at(3, 77), 0x1E);
}

}  // namespace
}  // namespace peltra
