/*
 * Draws a transfer's title and status lines, polls for its abort key and closes its file. The two
 * closing functions empty program.current_file and, when the written file stays beside the one it
 * was to replace, put its name in program.selected_file_name, which show_file_path and the
 * time-out message then print.
 */
#include "link/transfer_frame.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "frame/default_directory.h"
#include "frame/frame.h"
#include "frame/port_io.h"
#include "frame/program_state.h"
#include "link/link_pacing.h"
#include "platform/files/text_file.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/console.h"
#include "platform/screen/screen.h"
#include "platform/screen/windows.h"

namespace peltra {

namespace {

constexpr int title_row = 2;
constexpr int title_colour = 15;
constexpr int title_background = 0;

bool name_kept_file(const std::string& kept) {
    if (kept.empty()) return false;
    snprintf(program.selected_file_name, sizeof program.selected_file_name, "%s", kept.c_str());
    return true;
}

}  // namespace

void show_transfer_title(int column, int blanks, const char* title) {
    set_cursor(title_row, column);
    paint_chars(title_colour, title_background, ' ', blanks);
    console_print(title);
}

void show_transfer_status(const char* label) {
    write_at(23, 1, "%s", label);
    // Prints from wherever the cursor stands, so it has to follow the label directly and come
    // before the write on row 24.
    show_file_path();
    write_at(24, 65, "<F10> to ABORT");
}

bool abort_key_pressed() {
    uint8_t character;
    uint16_t scan_code, code;
    if (!key_waiting(character, scan_code)) return false;
    // F10 is an extended key: its character code is 0 and the scan code tells it apart, so both
    // are compared.
    return read_key(code) == 0 && code == scan::f10;
}

void write_window_bytes(const char* bytes) {
    for (; *bytes != '\0'; ++bytes)
        write_window_char(static_cast<uint8_t>(*bytes), -1, -1);
}

int close_current_file() {
    if (program.current_file == nullptr) return 0;
    std::string kept;
    // release() leaves current_file null before the close begins, so a second call finds nothing
    // open and returns 0.
    int status = close_text_file(program.current_file.release(), &kept);
    name_kept_file(kept);
    return status;
}

int close_unfinished_current_file(bool& kept_beside) {
    kept_beside = false;
    if (program.current_file == nullptr) return 0;
    std::string kept;
    int status = close_unfinished_text_file(program.current_file.release(), &kept);
    kept_beside = name_kept_file(kept);
    return status;
}

}  // namespace peltra
