/*
 * Holds the program's one text grid and cursor and counts their changes. The drawing calls write
 * the cells or the cursor first and then go through changed(), which raises the generation, stamps
 * the touched rows with it and tells the host. A renderer can compare screen_generation() with the
 * number it last drew, then pick out the rows with a higher stamp. Code that writes cells must
 * report the rows it touched, or they still look unchanged.
 */
#include "platform/screen/screen.h"

#include <algorithm>
#include <array>

#include "platform/base/host.h"

namespace peltra {

namespace {

struct ScreenState {
    std::array<Cell, screen_rows * screen_columns> cells{};
    int cursor_row = 0;
    int cursor_column = 0;
    bool hidden = false;
    uint64_t generation = 0;
    std::array<uint64_t, screen_rows> row_generations{};
};

ScreenState screen;

// Rows first to last (inclusive) changed; none for a change of the cursor only.
void changed(int first_row = 0, int last_row = -1) {
    ++screen.generation;
    // With the default arguments, 0 and -1, the loop does not run: a cursor move raises the
    // generation and leaves the row stamps alone.
    for (int row = first_row; row <= last_row; ++row)
        screen.row_generations[row] = screen.generation;
    host().screen_changed();
}

void all_rows_changed() {
    changed(0, screen_rows - 1);
}

// Cells first to last (exclusive) changed.
void cells_changed(int first, int last) {
    // last is exclusive, hence last - 1: cells 70 to 80 touch row 0 only, as 79 / 80 is 0. An
    // empty range reports no change.
    if (last > first) changed(first / screen_columns, (last - 1) / screen_columns);
}

bool on_screen(int row, int column) {
    return row >= 0 && row < screen_rows && column >= 0 && column < screen_columns;
}

}  // namespace

void clear_screen() {
    screen.cells.fill(Cell{});
    all_rows_changed();
}

void set_cursor(int row, int column) {
    screen.cursor_row = std::clamp(row, 0, screen_rows - 1);
    screen.cursor_column = std::clamp(column, 0, screen_columns - 1);
    changed();
}

void get_cursor(int& row, int& column) {
    row = screen.cursor_row;
    column = screen.cursor_column;
}

void paint_chars(int foreground, int background, uint8_t character, int count) {
    int first = screen.cursor_row * screen_columns + screen.cursor_column;
    // A negative count paints nothing. From (24, 78), which is cell 1998, a count of 5 stops at
    // 2000 and fills two cells.
    int last = std::min(first + std::max(count, 0), screen_rows * screen_columns);
    Cell painted{character, make_attribute(foreground, background)};
    std::fill(screen.cells.begin() + first, screen.cells.begin() + last, painted);
    cells_changed(first, last);
}

void blank_cells(int row, int column, int count) {
    if (!on_screen(row, column)) return;
    int first = row * screen_columns + column;
    int last = std::min(first + std::max(count, 0), screen_rows * screen_columns);
    for (int i = first; i < last; ++i)
        screen.cells[i].character = ' ';
    cells_changed(first, last);
}

void set_cursor_shape(int hidden, int, int, int) {
    screen.hidden = hidden != 0;
    changed();
}

bool cursor_hidden() {
    return screen.hidden;
}

int get_video_state(int& mode, int& columns, int& page) {
    mode = 3;
    columns = screen_columns;
    page = 0;
    return 1;
}

const Cell& cell_at(int row, int column) {
    static const Cell outside{};
    return on_screen(row, column) ? screen.cells[row * screen_columns + column] : outside;
}

void put_cell(int row, int column, Cell cell) {
    if (!on_screen(row, column)) return;
    screen.cells[row * screen_columns + column] = cell;
    changed(row, row);
}

void put_cells(int row, int column, const Cell* cells, int count) {
    if (row < 0 || row >= screen_rows) return;
    int first = std::max(column, 0);
    int last = std::min(column + count, screen_columns);
    if (first >= last) return;
    // Skips the source cells left of the screen: column -3 with count 10 gives first 0 and last 7,
    // so cells[3] to cells[9] land in columns 0 to 6.
    std::copy(cells + (first - column), cells + (last - column),
              screen.cells.begin() + row * screen_columns + first);
    changed(row, row);
}

void scroll_screen_up() {
    std::copy(screen.cells.begin() + screen_columns, screen.cells.end(), screen.cells.begin());
    std::fill(screen.cells.end() - screen_columns, screen.cells.end(), Cell{});
    all_rows_changed();
}

uint64_t screen_generation() {
    return screen.generation;
}

uint64_t row_generation(int row) {
    return row >= 0 && row < screen_rows ? screen.row_generations[row] : 0;
}

// The generation goes on counting: a renderer compares rows with the generation it drew.
void reset_screen() {
    uint64_t generation = screen.generation;
    screen = ScreenState{};
    // The assignment zeroed the row stamps too; all_rows_changed() then gives every row a number
    // above any handed out before.
    screen.generation = generation;
    all_rows_changed();
}

}  // namespace peltra
