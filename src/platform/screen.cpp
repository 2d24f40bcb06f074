/*
 * Holds the text screen as one array of cells, row after row, with a cursor and a hidden flag, all
 * in a single static state. Writers change that state and end in changed(), which counts the
 * generation up and tells the host; a renderer polls screen_generation to learn that there is
 * something to draw. Nothing here touches the terminal.
 */
#include "platform/screen.h"

#include <algorithm>
#include <array>

#include "platform/host.h"

namespace peltra {

namespace {

struct ScreenState {
    std::array<Cell, screen_rows * screen_columns> cells{};
    int cursor_row = 0;
    int cursor_column = 0;
    bool hidden = false;
    uint64_t generation = 0;
};

ScreenState screen;

void changed() {
    ++screen.generation;
    host().screen_changed();
}

bool on_screen(int row, int column) {
    return row >= 0 && row < screen_rows && column >= 0 && column < screen_columns;
}

}  // namespace

void clear_screen() {
    screen.cells.fill(Cell{});
    changed();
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

// Paints from the cursor without moving it, running on into the following rows and stopping at the
// end of the grid: at row 24, column 70 a count of 20 fills cells 1990 to 1999. A negative count
// paints nothing.
void paint_chars(int foreground, int background, uint8_t character, int count) {
    int first = screen.cursor_row * screen_columns + screen.cursor_column;
    int last = std::min(first + std::max(count, 0), screen_rows * screen_columns);
    Cell painted{character, make_attribute(foreground, background)};
    std::fill(screen.cells.begin() + first, screen.cells.begin() + last, painted);
    changed();
}

// Replaces characters only, so the colours stay. A start off the screen is ignored, not clamped as
// in set_cursor.
void blank_cells(int row, int column, int count) {
    if (!on_screen(row, column)) return;
    int first = row * screen_columns + column;
    int last = std::min(first + std::max(count, 0), screen_rows * screen_columns);
    for (int i = first; i < last; ++i)
        screen.cells[i].character = ' ';
    changed();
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

// Returns a reference into the grid, so later writes show through it; positions off the screen
// share one static blank cell.
const Cell& cell_at(int row, int column) {
    static const Cell outside{};
    return on_screen(row, column) ? screen.cells[row * screen_columns + column] : outside;
}

void put_cell(int row, int column, Cell cell) {
    if (!on_screen(row, column)) return;
    screen.cells[row * screen_columns + column] = cell;
    changed();
}

void scroll_screen_up() {
    // The ranges overlap, which std::copy allows because the destination begins before the source.
    // The cursor stays where it is.
    std::copy(screen.cells.begin() + screen_columns, screen.cells.end(), screen.cells.begin());
    std::fill(screen.cells.end() - screen_columns, screen.cells.end(), Cell{});
    changed();
}

uint64_t screen_generation() {
    return screen.generation;
}

void reset_screen() {
    screen = ScreenState{};
    changed();
}

}  // namespace peltra
