/*
 * Prints text into the screen's cells the way a DOS console does. The formatted calls expand their
 * text in console_vprintf and pass it to console_write, which takes the cursor into local
 * variables, feeds each byte through console_char and stores the final position once at the end.
 */
#include "platform/screen/console.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/base/cp437.h"
#include "platform/base/host.h"
#include "platform/screen/screen.h"

namespace peltra {

namespace {

void next_line(int& row, int& column) {
    column = 0;
    if (row == screen_rows - 1) {
        scroll_screen_up();
    } else {
        ++row;
    }
}

// Stores a character in the cell under the cursor, keeping that cell's colours.
void put_keeping_colour(int& row, int& column, uint8_t character) {
    put_cell(row, column, Cell{character, cell_at(row, column).attribute});
    // The wrap comes at once, not with the next character: filling the bottom right cell already
    // scrolls the screen.
    if (++column == screen_columns) next_line(row, column);
}

void console_char(int& row, int& column, uint8_t character) {
    switch (character) {
        case '\r':
            column = 0;
            break;
        case '\n':
            next_line(row, column);
            break;
        case '\b':
            if (column > 0) --column;
            break;
        case '\a':
            host().bell();
            break;
        case '\t':
            // Writes at least one blank, over whatever was there: from column 5 three, from column
            // 8 eight. In the last eight columns the wrap sets column to 0, which ends the loop
            // too.
            do {
                put_keeping_colour(row, column, ' ');
            } while (column % 8 != 0);
            break;
        default:
            put_keeping_colour(row, column, character);
    }
}

void console_vprintf(const char* format, va_list arguments) {
    char small[256];
    va_list copy;
    // The first vsnprintf uses up arguments, so a second pass needs its own copy. 255 characters
    // still fit in small beside the terminating null; 256 take the second pass.
    va_copy(copy, arguments);
    int length = vsnprintf(small, sizeof small, format, arguments);
    if (length < 0) {
        va_end(copy);
        return;
    }
    if (static_cast<size_t>(length) < sizeof small) {
        console_write(small, static_cast<size_t>(length));
    } else {
        std::vector<char> large(static_cast<size_t>(length) + 1);
        vsnprintf(large.data(), large.size(), format, copy);
        console_write(large.data(), static_cast<size_t>(length));
    }
    va_end(copy);
}

}  // namespace

void console_write(const char* text, size_t length) {
    int row, column;
    get_cursor(row, column);
    for (size_t i = 0; i < length; ++i)
        console_char(row, column, static_cast<uint8_t>(text[i]));
    set_cursor(row, column);
}

void console_print(const char* text) {
    console_write(text, strlen(text));
}

void console_printf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    console_vprintf(format, arguments);
    va_end(arguments);
}

void write_at(int row, int column, const char* format, ...) {
    set_cursor(row, column);
    va_list arguments;
    va_start(arguments, format);
    console_vprintf(format, arguments);
    va_end(arguments);
}

std::string fitted_text(const std::string& text, size_t room) {
    static constexpr char ellipsis[] = "...";
    // Converted before measuring, since one CP437 byte fills one cell while a UTF-8 character may
    // take several bytes.
    std::string shown = is_utf8(text) ? cp437_from_utf8(text) : text;
    if (shown.size() <= room) return shown;
    // With room 10, "/home/user/firmware.bin" keeps its last 7 characters and becomes
    // "...are.bin"; room 3 leaves only the dots.
    size_t kept = room > strlen(ellipsis) ? room - strlen(ellipsis) : 0;
    return ellipsis + shown.substr(shown.size() - kept);
}

}  // namespace peltra
