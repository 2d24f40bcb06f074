#include "help/help_pager.h"

#include <vector>

#include "frame/frame.h"
#include "help/help_text.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/console.h"
#include "platform/screen/screen.h"

namespace peltra {

namespace {

constexpr int prompt_row = 24;

enum class PagerMove { forward, back, leave };

// Reads up to the topic's marker; false when the file holds none.
bool find_topic(HelpLines& lines, const char* topic_code, int code_width) {
    while (lines.next()) {
        if (lines.is_topic_marker() && lines.marks_topic(topic_code, code_width)) return true;
    }
    return false;
}

// Shows the text lines from the file position up to a page break (true), or to the next
// topic's marker or the end of the file (false). The page breaks alone decide how much a
// page holds.
bool show_page(TextFile* file) {
    draw_title_bar();
    set_cursor(2, 0);
    HelpLines lines(file);
    while (lines.next()) {
        if (lines.is_page_break()) return true;
        if (lines.is_topic_marker()) return false;
        lines.show();
    }
    return false;
}

uint16_t wait_for_key() {
    uint16_t code;
    int ordinary = wait_key_polling(code);
    return ordinary ? 0 : code;  // the scan code of an extended key, 0 for an ordinary one
}

PagerMove page_break_prompt(size_t page) {
    for (;;) {
        write_at(prompt_row, 0, "Any Key for More HELP");
        write_at(prompt_row, 65, "<F10> to Exit");
        if (page > 0) write_at(prompt_row, 30, "<PgUp> for Previous Page");
        uint16_t scan_code = wait_for_key();
        blank_cells(prompt_row, 0, screen_columns);
        if (scan_code == scan::f10) return PagerMove::leave;
        if (scan_code != scan::page_up) return PagerMove::forward;
        if (page > 0) return PagerMove::back;
        error_beep();
    }
}

PagerMove end_of_topic_prompt(size_t page) {
    write_at(prompt_row, 0, "No More HELP on this Topic - Press Any Key to EXIT");
    if (page > 0) write_at(prompt_row, 55, "<PgUp> for Previous Page");
    if (wait_for_key() != scan::page_up) return PagerMove::leave;
    if (page > 0) return PagerMove::back;
    error_beep();
    return PagerMove::leave;
}

}  // namespace

// page_starts grows with the topic, so a topic of any number of pages pages back to its
// start; it always describes the pages from 0 to the one shown.
int help_pager(TextFile* file, const char* topic_code, int code_width) {
    HelpLines search(file);
    if (!find_topic(search, topic_code, code_width)) {
        error_beep();
        rewind_file(file);
        return 0;
    }
    std::vector<long> page_starts;
    size_t page = 0;
    for (;;) {
        page_starts.resize(page);
        page_starts.push_back(tell_file(file));
        PagerMove move;
        if (show_page(file)) {
            move = page_break_prompt(page);
        } else {
            rewind_file(file);
            move = end_of_topic_prompt(page);
        }
        if (move == PagerMove::leave) break;
        if (move == PagerMove::back) {
            seek_file(file, page_starts[--page]);
        } else {
            ++page;
        }
    }
    rewind_file(file);
    return -1;
}

}  // namespace peltra
