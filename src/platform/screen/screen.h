// The 80 x 25 text screen: a grid of cells (a code page 437 byte and an attribute,
// background x 16 + foreground), a cursor and its shape. Every screen operation of the
// program works on this grid; the renderer copies it to the real terminal.
#pragma once

#include <cstdint>

namespace peltra {

constexpr int screen_rows = 25;
constexpr int screen_columns = 80;
constexpr uint8_t normal_attribute = 0x07;  // light grey on black

struct Cell {
    uint8_t character = ' ';
    uint8_t attribute = normal_attribute;
    bool operator==(const Cell&) const = default;
};

constexpr uint8_t make_attribute(int foreground, int background) {
    return static_cast<uint8_t>((background & 0x0F) << 4 | (foreground & 0x0F));
}

// All cells blank, light grey on black; the cursor does not move.
void clear_screen();
// Places the cursor, clamped to the screen.
void set_cursor(int row, int column);
void get_cursor(int& row, int& column);
// count copies of character in fg on bg from the cursor on, into the next rows, never
// past the last cell; the cursor does not move.
void paint_chars(int foreground, int background, uint8_t character, int count);
// Blanks count cells from (row, column) on, into the next rows but never past the last
// cell, keeping their colours; the cursor does not move.
void blank_cells(int row, int column, int count);
// (0, 12, 13, 1) is the normal underline; hidden 1 hides the cursor. Only hidden matters
// on a terminal, whose cursor shape is its own.
void set_cursor_shape(int hidden, int top, int bottom, int adapt);
bool cursor_hidden();
// mode 3 (colour text), 80 columns, page 0; returns 1 (not a monochrome display).
int get_video_state(int& mode, int& columns, int& page);

const Cell& cell_at(int row, int column);
// Sets one cell; positions outside the screen are ignored.
void put_cell(int row, int column, Cell cell);
// Sets count cells of row from column on, one change for all; cells outside the screen
// are left out.
void put_cells(int row, int column, const Cell* cells, int count);
// Moves every row up one; the new last row is blank in the normal colours.
void scroll_screen_up();

// Bumped on every change, so a renderer knows when the screen must be drawn again.
uint64_t screen_generation();
// The screen_generation() of the last change to a cell of row, so a renderer draws only
// the rows changed since it last drew.
uint64_t row_generation(int row);

// Back to the state at program start: blank screen, cursor at (0, 0), shown.
void reset_screen();

}  // namespace peltra
