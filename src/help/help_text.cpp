#include "help/help_text.h"

#include <cstring>

#include "platform/screen/console.h"
#include "platform/screen/screen.h"

namespace peltra {

bool HelpLines::next() {
    return read_line(file_, line_, sizeof line_) != nullptr;
}

bool HelpLines::marks_topic(const char* code, int code_width) const {
    if (line_[1] != code[0]) return false;
    return code_width == 1 || line_[2] == code[1];
}

// A line of exactly 80 characters wraps the console to the next row, and its line end then
// arrives as a line of its own: written, it would leave an empty row under every such line
// and could push a full page off the bottom of the screen. That line end is dropped.
void HelpLines::show() {
    size_t length = strlen(line_);
    bool absorbed = row_filled_ && length == 1 && line_[0] == '\n';
    row_filled_ = false;
    if (absorbed || length == 0) return;
    console_write(line_, length);
    int row, column;
    get_cursor(row, column);
    char last = line_[length - 1];
    row_filled_ = column == 0 && last != '\n' && last != '\r';
}

}  // namespace peltra
