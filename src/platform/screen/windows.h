// The text-window kit on the screen grid.
//
// A window is a block of cells kept off the screen until it is shown. Showing saves the
// screen beneath it (border included) and selects and activates it; hiding puts the saved
// cells back and keeps the window's contents, so a hidden window goes on receiving text and
// shows it when redisplayed. Destroying frees a window without restoring the screen: what
// it showed stays visible. Colour -1 means the selected window's own colour.
#pragma once

#include <cstdint>

namespace peltra {

struct Window;

struct WindowPlace {
    int display_kind = 1;  // from get_video_state
    int page = 0;
    int row = 0;  // screen position of the top-left inner cell
    int column = 0;
};

struct WindowBorder {
    int style = 0;  // 0 none, 1 single-line box in the cells around the window
    int attribute = 0;
    uint8_t character = 0;  // not used by style 1
};

// An unshown window of blanks in attribute, its cursor at its top left; null when the
// size is beyond 43 x 80 or below 1 x 1.
Window* create_window(int rows, int columns, int attribute);
Window* show_window(Window* window, WindowPlace place, WindowBorder border);
Window* hide_window(Window* window);
// A hidden window back at its place with its border and contents; null on failure.
Window* redisplay_window(Window* window);
// The screen cursor, an underline, goes to the window's own cursor.
Window* activate_window(Window* window);
// Frees the window; 0 when done. The screen keeps showing it.
int destroy_window(Window* window);
// Target of write_window_char, write_window_text and scroll_window; null selects none.
Window* select_window(Window* window);
Window* selected_window();

// Teletype output at the selected window's cursor: 7 rings, 8 one column left (not past
// 0, erasing nothing), 13 to column 0, 10 one row down in the same column; any other byte
// is stored in fg on bg and the cursor advances, wrapping at the right edge. Past the last
// row the window scrolls up a row, the new row blank in the window's attribute. Does
// nothing when no window is selected.
void write_window_char(uint8_t character, int foreground, int background);
// Stores text (count 0 = whole text) from (row, column) on, cut at the window's end.
// options 0 leave the window cursor at (row, column), else after the text.
void write_window_text(int row, int column, int count, const char* text, int foreground,
                       int background, int options);
// Scrolls the selected window by rows (0 clears it) in fg on bg; new rows are blank.
void scroll_window(int rows, int foreground, int background, bool downward);

// For tests and inspection.
bool window_shown(const Window* window);
void window_cursor(const Window* window, int& row, int& column);

// Frees every window and selects none (program start).
void reset_windows();

}  // namespace peltra
