/*
 * Weighs each grid row by its cells of text and picks the lightest, reading the grid and cursor
 * without changing them.
 */
#include "platform/screen/short_screen.h"

#include "platform/screen/screen.h"

namespace peltra {

namespace {

constexpr uint8_t first_box_line = 0xB3, last_box_line = 0xDA;

bool carries_text(const Cell& cell) {
    uint8_t c = cell.character;
    bool blank = c == ' ' || c == 0 || c == 0xFF;
    // A blank on a coloured background is visible, so it counts as text.
    if (blank) return (cell.attribute & 0x70) != 0;
    return c < first_box_line || c > last_box_line;
}

int text_cells(int row) {
    int count = 0;
    for (int column = 0; column < screen_columns; ++column)
        count += carries_text(cell_at(row, column)) ? 1 : 0;
    return count;
}

}  // namespace

int row_to_leave_out() {
    int cursor_row, cursor_column;
    get_cursor(cursor_row, cursor_column);
    int best_row = 1, best_weight = screen_columns * 2 + 1;
    for (int i = 1; i <= screen_rows; ++i) {
        int row = i % screen_rows;
        int weight = text_cells(row);
        // A full row weighs 80, so 81 makes even an empty cursor row lose to it.
        if (row == cursor_row && !cursor_hidden()) weight += screen_columns + 1;
        // Strictly less, so the first of equal rows wins.
        if (weight < best_weight) {
            best_row = row;
            best_weight = weight;
        }
    }
    return best_row;
}

}  // namespace peltra
