// Console output: text printed at the screen cursor, as DOS standard output did. The text
// takes the colours that the cells already have, so callers paint a coloured bar first.
// Control characters act as on the DOS console: CR to column 0, LF to column 0 of the next
// row, BS one column left, BEL rings, TAB to the next multiple of 8. Writing past the last
// row scrolls the whole screen up one row.
#pragma once

#include <cstddef>
#include <string>

namespace peltra {

void console_write(const char* text, size_t length);
void console_print(const char* text);
void console_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// set_cursor (row, column), then formatted text at the cursor.
void write_at(int row, int column, const char* format, ...) __attribute__((format(printf, 3, 4)));

// text as it is shown in room cells: a Linux path (UTF-8) in CP437, a name as typed
// (already CP437) as it is; when longer than room, "..." and its tail, so nothing wraps
// onto the next row.
std::string fitted_text(const std::string& text, size_t room);

}  // namespace peltra
