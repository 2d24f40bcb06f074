// The 80 x 25 grid on a terminal of 24 rows, the size most terminal emulators open with.
// One row of the 25 is left out where it carries least. On every screen of the program that
// is row 1: it holds only blanks or the top border of a window, since the port windows'
// frames start there and every title, listing and prompt begins on row 2 or below. The help
// index can put text there (it goes on from where the title bar's text ended, so a short
// first line of the index leaves the second on row 1): then the first row that carries
// least below it is left out instead, so no text is lost while one blank row is.
#pragma once

namespace peltra {

// How many rows a terminal needs to show every screen.
constexpr int fewest_terminal_rows = 24;

// The grid row to leave out now: of rows 1 to 24 and then 0, the first that holds the
// fewest cells of text. Blanks in black and the single box lines of window borders carry
// none; the row of a shown cursor is left out only when every other row carries more.
int row_to_leave_out();

}  // namespace peltra
