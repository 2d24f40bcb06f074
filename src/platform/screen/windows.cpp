/*
 * Keeps windows as blocks of cells in a list that owns them, and copies them to the screen grid
 * while they are shown. Output goes to the selected window: it is stored in the window's own cells
 * first and drawn only if the window is visible, after which the screen cursor follows. Showing
 * takes a snapshot of the screen under the frame and hiding writes it back, so overlapping windows
 * come apart properly only when the last one shown is hidden first.
 */
#include "platform/screen/windows.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/base/host.h"
#include "platform/screen/screen.h"

namespace peltra {

struct Window {
    int rows = 0;
    int columns = 0;
    uint8_t attribute = normal_attribute;
    // Row after row, rows x columns cells; cell() does no range check, so the cursor must stay
    // inside the window.
    std::vector<Cell> cells;
    int cursor_row = 0;
    int cursor_column = 0;
    bool shown = false;
    // Set by the first show and kept through hiding: redisplay_window needs a place and border to
    // go back to.
    bool placed = false;
    WindowPlace place;
    WindowBorder border;
    std::vector<Cell> saved_beneath;  // the screen under the window and its border

    Cell& cell(int row, int column) { return cells[row * columns + column]; }
};

namespace {

constexpr int max_window_rows = 43;
constexpr int max_window_columns = 80;

// Held by pointer so that a window's address, which callers keep as its handle, stays the same
// when the list grows.
std::vector<std::unique_ptr<Window>> windows;
Window* selected = nullptr;

// The screen rectangle a window covers, border included.
struct Frame {
    int top, left, bottom, right;
};

// All four edges are inclusive. A bordered window of 3 x 10 at (5, 20) has the frame (4, 19) to
// (8, 30); without a border it is (5, 20) to (7, 29).
Frame frame_of(const Window& w) {
    int edge = w.border.style == 0 ? 0 : 1;
    return {w.place.row - edge, w.place.column - edge, w.place.row + w.rows - 1 + edge,
            w.place.column + w.columns - 1 + edge};
}

// Positions off the screen are saved as well, as the blanks cell_at gives for them. The block thus
// has the full size of the frame, which the indexing in restore_beneath relies on; put_cells drops
// those cells on the way back.
void save_beneath(Window& w) {
    Frame f = frame_of(w);
    w.saved_beneath.clear();
    for (int r = f.top; r <= f.bottom; ++r) {
        for (int c = f.left; c <= f.right; ++c)
            w.saved_beneath.push_back(cell_at(r, c));
    }
}

void restore_beneath(Window& w) {
    Frame f = frame_of(w);
    int width = f.right - f.left + 1;
    for (int r = f.top; r <= f.bottom; ++r)
        put_cells(r, f.left, &w.saved_beneath[static_cast<size_t>((r - f.top) * width)], width);
}

void draw_border(const Window& w) {
    if (w.border.style == 0) return;
    Frame f = frame_of(w);
    auto attr = static_cast<uint8_t>(w.border.attribute);
    // The edges stop short of the corners, which are put in last.
    for (int c = f.left + 1; c < f.right; ++c) {
        put_cell(f.top, c, {0xC4, attr});
        put_cell(f.bottom, c, {0xC4, attr});
    }
    for (int r = f.top + 1; r < f.bottom; ++r) {
        put_cell(r, f.left, {0xB3, attr});
        put_cell(r, f.right, {0xB3, attr});
    }
    put_cell(f.top, f.left, {0xDA, attr});
    put_cell(f.top, f.right, {0xBF, attr});
    put_cell(f.bottom, f.left, {0xC0, attr});
    put_cell(f.bottom, f.right, {0xD9, attr});
}

void draw_cell(Window& w, int row, int column) {
    if (w.shown) put_cell(w.place.row + row, w.place.column + column, w.cell(row, column));
}

// A row at a time: a scroll redraws every cell of the window, as it does for each line a
// flood of text adds.
void draw_contents(Window& w) {
    if (!w.shown) return;
    for (int r = 0; r < w.rows; ++r)
        put_cells(w.place.row + r, w.place.column, &w.cell(r, 0), w.columns);
}

void follow_cursor(const Window& w) {
    if (w.shown) set_cursor(w.place.row + w.cursor_row, w.place.column + w.cursor_column);
}

uint8_t colour_attribute(const Window& w, int foreground, int background) {
    // A negative colour takes its half of the window's attribute: with 0x17, -1 gives foreground 7
    // and background 1.
    int fg = foreground < 0 ? (w.attribute & 0x0F) : foreground;
    int bg = background < 0 ? (w.attribute >> 4) : background;
    return make_attribute(fg, bg);
}

// Compares addresses without following the pointer, so it can be asked about a window that has
// been destroyed.
bool known(const Window* window) {
    return std::any_of(windows.begin(), windows.end(),
                       [window](const auto& w) { return w.get() == window; });
}

// Moves the rows of the window up (or down) by count, filling with blanks in attribute.
void shift_rows(Window& w, int count, uint8_t attribute, bool downward) {
    // More rows than the window has clears it, just as 0 does. With 10 rows and a count of 3
    // upward, rows 3 to 9 move to 0 to 6 and rows 7 to 9 become blank.
    count = std::min(count, w.rows);
    if (count == 0) count = w.rows;
    auto span = static_cast<std::ptrdiff_t>(count) * w.columns;
    if (downward) {
        // The ranges overlap, so moving down must copy from the end; copying from the front would
        // overwrite rows not yet moved.
        std::copy_backward(w.cells.begin(), w.cells.end() - span, w.cells.end());
        std::fill(w.cells.begin(), w.cells.begin() + span, Cell{' ', attribute});
    } else {
        std::copy(w.cells.begin() + span, w.cells.end(), w.cells.begin());
        std::fill(w.cells.end() - span, w.cells.end(), Cell{' ', attribute});
    }
    draw_contents(w);
}

// The column is left alone. On the last row the text moves up instead and the cursor stays where
// it is.
void advance_row(Window& w) {
    if (w.cursor_row + 1 < w.rows) {
        ++w.cursor_row;
    } else {
        shift_rows(w, 1, w.attribute, false);
    }
}

}  // namespace

Window* create_window(int rows, int columns, int attribute) {
    if (rows < 1 || columns < 1 || rows > max_window_rows || columns > max_window_columns) {
        return nullptr;
    }
    auto w = std::make_unique<Window>();
    w->rows = rows;
    w->columns = columns;
    w->attribute = static_cast<uint8_t>(attribute);
    w->cells.assign(static_cast<size_t>(rows) * columns, Cell{' ', w->attribute});
    windows.push_back(std::move(w));
    return windows.back().get();
}

Window* show_window(Window* window, WindowPlace place, WindowBorder border) {
    if (!known(window)) return nullptr;
    // Hiding comes before the new place and border are stored, because restore_beneath works out
    // the old frame from them. It also keeps the window's own cells out of the new snapshot.
    if (window->shown) hide_window(window);
    window->place = place;
    window->border = border;
    window->placed = true;
    save_beneath(*window);
    // Must follow the snapshot and precede draw_contents, which draws nothing for a window not
    // marked as shown.
    window->shown = true;
    draw_border(*window);
    draw_contents(*window);
    select_window(window);
    return activate_window(window);
}

Window* hide_window(Window* window) {
    if (!known(window) || !window->shown) return nullptr;
    // The selection is not touched, so a hidden window can still be the target of output.
    window->shown = false;
    restore_beneath(*window);
    return window;
}

Window* redisplay_window(Window* window) {
    if (!known(window) || !window->placed) return nullptr;
    // A window already on the screen is returned as it is, neither selected nor activated.
    if (window->shown) return window;
    return show_window(window, window->place, window->border);
}

Window* activate_window(Window* window) {
    if (!known(window)) return nullptr;
    // For a hidden window the screen cursor stays put and only its shape is set.
    follow_cursor(*window);
    set_cursor_shape(0, 12, 13, 1);
    return window;
}

int destroy_window(Window* window) {
    auto it = std::find_if(windows.begin(), windows.end(),
                           [window](const auto& w) { return w.get() == window; });
    if (it == windows.end()) return 1;
    // Otherwise the next write would go through a pointer to freed memory.
    if (selected == window) selected = nullptr;
    windows.erase(it);
    return 0;
}

Window* select_window(Window* window) {
    // An unknown window selects none, the same as null.
    selected = known(window) ? window : nullptr;
    return selected;
}

Window* selected_window() {
    return selected;
}

void write_window_char(uint8_t character, int foreground, int background) {
    if (selected == nullptr) return;
    Window& w = *selected;
    switch (character) {
        case 7:
            host().bell();
            return;
        case 8:
            if (w.cursor_column > 0) --w.cursor_column;
            break;
        case 13:
            w.cursor_column = 0;
            break;
        case 10:
            advance_row(w);
            break;
        default:
            w.cell(w.cursor_row, w.cursor_column) =
                Cell{character, colour_attribute(w, foreground, background)};
            draw_cell(w, w.cursor_row, w.cursor_column);
            // The wrap comes as soon as the last column is filled, not with the next character. A
            // full line followed by 13 and 10 therefore leaves an empty row, and filling the
            // bottom right cell scrolls at once.
            if (++w.cursor_column == w.columns) {
                w.cursor_column = 0;
                advance_row(w);
            }
    }
    follow_cursor(w);
}

void write_window_text(int row, int column, int count, const char* text, int foreground,
                       int background, int options) {
    if (selected == nullptr || row < 0 || row >= selected->rows || column < 0 ||
        column >= selected->columns) {
        return;
    }
    Window& w = *selected;
    uint8_t attribute = colour_attribute(w, foreground, background);
    int position = row * w.columns + column;
    int end = static_cast<int>(w.cells.size());
    // Control bytes get no special treatment here: a 10 is stored as a cell like any other byte,
    // and the window does not scroll.
    for (int i = 0; text[i] != '\0' && (count == 0 || i < count) && position < end; ++i) {
        w.cells[position] = Cell{static_cast<uint8_t>(text[i]), attribute};
        draw_cell(w, position / w.columns, position % w.columns);
        ++position;
    }
    if (options == 0) position = row * w.columns + column;
    // Text that fills the last cell leaves position one past the end. In a 3 x 10 window 30
    // becomes 29, so the cursor rests at row 2, column 9.
    position = std::min(position, end - 1);
    w.cursor_row = position / w.columns;
    w.cursor_column = position % w.columns;
    follow_cursor(w);
}

void scroll_window(int rows, int foreground, int background, bool downward) {
    if (selected == nullptr) return;
    // The window's cursor keeps its position; only the cells move.
    shift_rows(*selected, rows, colour_attribute(*selected, foreground, background), downward);
}

// Follows the pointer without looking it up in the list, so it must be null or a window that still
// exists.
bool window_shown(const Window* window) {
    return window != nullptr && window->shown;
}

void window_cursor(const Window* window, int& row, int& column) {
    row = window->cursor_row;
    column = window->cursor_column;
}

void reset_windows() {
    // Every window pointer handed out earlier is invalid from here on. The screen is not restored.
    windows.clear();
    selected = nullptr;
}

}  // namespace peltra
