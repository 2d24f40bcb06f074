#include "files/directory_browser.h"

#include <string>

#include "files/console_line.h"
#include "frame/default_directory.h"
#include "frame/frame.h"
#include "frame/program_state.h"
#include "platform/base/cp437.h"
#include "platform/files/directory_search.h"
#include "platform/files/dos_names.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/console.h"
#include "platform/screen/screen.h"
#include "platform/screen/windows.h"

namespace peltra {

namespace {

constexpr uint16_t escape = 27;
constexpr int last_window_row = 7;
constexpr int first_column = 3;
constexpr int column_step = 15;
constexpr int past_last_column = 78;
// A name wider than this is cut and ends in '~', so a blank always parts two columns.
constexpr size_t name_width = column_step - 1;

const char spec_label[] = "Directory File Spec: ";

void show_spec(const std::string& file_spec, const char* after) {
    blank_cells(5, 22, 58);
    write_fitted(5, 1, spec_label, file_spec, after);
}

// An answer typed without the blanks around it; false when nothing is left of it.
bool read_answer(const char* prompt, char* buffer, int size) {
    read_console_line(prompt, buffer, size);
    return drop_surrounding_blanks(buffer) > 0;
}

// The directory and extension the user names; empty (or blank) answers keep the default
// ones. What is typed (CP437) is kept as the file system knows it, like the default
// directory, so a file pattern that mixes the two shows, and is searched for, in one
// encoding.
std::string ask_file_spec() {
    blank_cells(20, 0, 80);
    std::string directory = default_directory_string();
    std::string extension = program.default_extension;
    show_spec(directory + "*." + extension, "");
    blank_cells(24, 0, 80);
    write_fitted(8, 5, "Enter New Directory Path or <Return> to use \"", directory, "\"");
    blank_cells(9, 0, 80);
    set_cursor(9, 7);
    char typed_directory[67];
    if (read_answer("Path : ", typed_directory, sizeof typed_directory)) {
        directory = linux_name(typed_directory);
    }
    blank_cells(8, 0, 80);
    blank_cells(9, 0, 80);
    end_with_separator(directory);
    show_spec(directory + "*." + extension, "");
    write_at(8, 5, "Enter New File Extension or <Enter> to use \".%s\" : .", extension.c_str());
    char typed_extension[4];
    if (read_answer("", typed_extension, sizeof typed_extension)) {
        extension = linux_name(typed_extension);
    }
    blank_cells(8, 0, 80);
    blank_cells(9, 0, 80);
    return directory + "*." + extension;
}

void write_name(int row, int column, const std::string& name) {
    std::string shown = cp437_from_utf8(name);
    if (shown.size() > name_width) shown = shown.substr(0, name_width - 1) + "~";
    write_window_text(row, column, 0, shown.c_str(), -1, -1, 0);
}

void clear_browser_window() {
    scroll_window(0, -1, -1, false);
}

// The paging prompt. A directory of thousands of files would hold the user for hundreds
// of pages on every transfer: F10 or Esc ends the listing there, with its page left on
// the screen; any other key goes on to a cleared window. False when the listing ends.
bool next_page() {
    write_at(16, 50, "Press any Key for More ...");
    uint16_t code;
    bool ordinary = wait_key_polling(code) == 1;
    blank_cells(16, 50, 30);
    if (ordinary ? code == escape : code == scan::f10) return false;
    clear_browser_window();
    return true;
}

void list_files(const std::string& file_spec) {
    FileEntry file_entry;
    if (find_first_file(file_spec.c_str(), 0, file_entry) != search_found) {
        write_window_text(0, first_column, 0, "No Files Found.", -1, -1, 0);
        return;
    }
    int row = 0, column = first_column;
    bool paged = false;
    write_name(row, column, file_entry.name);
    while (find_next_file(file_entry) == search_found) {
        column += column_step;
        if (column == past_last_column) {
            column = first_column;
            ++row;
        }
        if (row > last_window_row) {
            paged = true;
            if (!next_page()) break;
            row = 0;
            column = first_column;
        }
        write_name(row, column, file_entry.name);
    }
    // Keys pressed to turn the pages, and any pressed once more than needed, are answers to
    // the paging prompt: none may become the first letters of the file name asked next.
    if (paged) discard_keys();
}

}  // namespace

void directory_browser(bool list_default) {
    Window* browser_window = create_window(8, 77, 7);
    if (browser_window == nullptr) return;
    int mode, columns, page;
    int display_kind = get_video_state(mode, columns, page);
    show_window(browser_window, WindowPlace{display_kind, page, 7, 1}, WindowBorder{});
    clear_browser_window();
    std::string file_spec =
        list_default ? std::string("*.") + program.default_extension : ask_file_spec();
    show_spec(file_spec, "  ");
    list_files(file_spec);
    destroy_window(browser_window);
}

}  // namespace peltra
