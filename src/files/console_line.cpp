/*
 * Edits a line key by key, keeping the text and its echo in step. read_console_line notes where
 * the prompt ended, then passes each key but Return to edit, which changes the EchoedLine through
 * add and erase_last. A line that is not empty is kept in program.previous_line for F3 in a later
 * call.
 */
#include "files/console_line.h"

#include <cstring>
#include <string>

#include "frame/frame.h"
#include "frame/program_state.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/console.h"
#include "platform/screen/screen.h"

namespace peltra {

namespace {

constexpr uint16_t backspace = 8, enter = 13, escape = 27;

// The line as typed so far, echoed from (row, column) on, wrapping at the screen's edge.
struct EchoedLine {
    int row = 0;
    int column = 0;
    size_t limit = 0;
    std::string text;

    void cursor_after(size_t characters) const {
        // Cells are counted across rows: with 80 columns, a start at row 20, column 23 and 60
        // characters give cell 1683, which is row 21, column 3.
        int cell = row * screen_columns + column + static_cast<int>(characters);
        set_cursor(cell / screen_columns, cell % screen_columns);
    }

    void add(char character) {
        if (text.size() >= limit) {
            console_print("\a");
            return;
        }
        cursor_after(text.size());
        console_write(&character, 1);
        text += character;
    }

    void erase_last() {
        if (text.empty()) return;
        text.pop_back();
        cursor_after(text.size());
        int cursor_row, cursor_column;
        get_cursor(cursor_row, cursor_column);
        blank_cells(cursor_row, cursor_column, 1);
    }
};

void edit(EchoedLine& line, bool ordinary, uint16_t code) {
    if (!ordinary) {
        if (code != scan::f3) return;
        // Copies by position: after "ab", a previous line "demo" adds "mo".
        for (size_t i = line.text.size(); i < program.previous_line.size(); ++i) {
            // Tested here too, so that a long previous line does not ring the bell for each
            // character that won't fit.
            if (line.text.size() < line.limit) line.add(program.previous_line[i]);
        }
    } else if (code == backspace) {
        line.erase_last();
    } else if (code == escape) {
        while (!line.text.empty())
            line.erase_last();
    } else if (code >= ' ' && code != 0x7F) {
        line.add(static_cast<char>(code));
    }
}

}  // namespace

int read_console_line(const char* prompt, char* buffer, int limit) {
    console_print(prompt);
    EchoedLine line;
    get_cursor(line.row, line.column);
    line.limit = limit > 1 ? static_cast<size_t>(limit - 1) : 0;
    for (;;) {
        uint16_t code = 0;
        bool ordinary = read_key(code) == 1;
        if (ordinary && code == enter) break;
        edit(line, ordinary, code);
    }
    if (!line.text.empty()) program.previous_line = line.text;
    // The added 1 copies the terminator; it fits because add stops the text at limit - 1.
    if (limit > 0) std::memcpy(buffer, line.text.c_str(), line.text.size() + 1);
    return static_cast<int>(line.text.size());
}

int drop_surrounding_blanks(char* text) {
    size_t start = std::strspn(text, " ");
    size_t end = std::strlen(text);
    while (end > start && text[end - 1] == ' ')
        --end;
    // The ranges can overlap, hence memmove; "  a b " has start 2 and end 5 and becomes "a b".
    std::memmove(text, text + start, end - start);
    text[end - start] = '\0';
    return static_cast<int>(end - start);
}

}  // namespace peltra
