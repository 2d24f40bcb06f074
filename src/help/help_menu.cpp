#include "help/help_menu.h"

#include <string>

#include "frame/frame.h"
#include "frame/program_state.h"
#include "help/help_pager.h"
#include "help/help_text.h"
#include "link/transfer_frame.h"
#include "platform/files/data_files.h"
#include "platform/files/text_file.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/console.h"
#include "platform/screen/screen.h"

namespace peltra {

namespace {

struct HelpSubject {
    uint8_t scan_code;
    const char* file_name;
    const char* menu_line;
    const char* key_hint;
    int hint_column;
    int code_width;
};

// The subjects' key hints stand 16 columns apart, so the last ends before "<F10> to EXIT"
// at column 65 and every hint of the row can be read.
constexpr int subject_count = 4;
constexpr HelpSubject subjects[subject_count] = {
    {scan::f1, "cv_help.txt", "<F1> - Corvane Programming and Commands", "<F1> - Corvane", 0, 1},
    {scan::f2, "cv20help.txt", "<F2> - Pioneer LD-V2000 Videodisc Player Commands",
     "<F2> - LD-V2000", 16, 1},
    {scan::f3, "cv42help.txt", "<F3> - Pioneer LD-V4200 Videodisc Player Commands",
     "<F3> - LD-V4200", 32, 2},
    {scan::f4, "cv60help.txt", "<F4> - Pioneer LD-V6000 Videodisc Player Commands",
     "<F4> - LD-V6000", 48, 1},
};

constexpr int first_menu_row = 8;
constexpr int menu_column = 15;
constexpr int hint_row = 24;
constexpr int code_row = 22;
constexpr int code_column = 37;
constexpr uint8_t return_key = '\r';

// Lists the subjects whose files are present, without gaps for the absent ones; found
// gets the name each is opened by (the current directory's first, else an installed one).
int probe_help_files(bool present[subject_count], std::string found[subject_count]) {
    int count = 0;
    for (int i = 0; i < subject_count; ++i) {
        found[i] = find_data_file(subjects[i].file_name);
        TextFile* file =
            found[i].empty() ? nullptr : open_text_file(found[i].c_str(), OpenMode::read);
        present[i] = file != nullptr;
        if (!present[i]) continue;
        close_text_file(file);
        write_at(first_menu_row + count, menu_column, "%s", subjects[i].menu_line);
        write_at(hint_row, subjects[i].hint_column, "%s", subjects[i].key_hint);
        ++count;
    }
    return count;
}

void show_no_help_message() {
    draw_title_bar();
    write_at(10, 10, "No HELP Files Found in Default Directory");
    write_at(12, 12, "Press Any Key to EXIT");
    uint16_t code;
    wait_key_polling(code);
}

// The subject the user picks with its function key, or -1 for F10. The wait does not poll
// the port: what the device sends meanwhile waits in the receive queue.
int select_subject(const bool present[subject_count]) {
    write_at(5, 10, "HELP Files Available in Default Directory :");
    write_at(hint_row, 65, "<F10> to EXIT");
    for (;;) {
        set_cursor(16, 20);
        show_underline_cursor();
        console_print("Select Subject : ");
        uint16_t code;
        if (read_key(code) == 0) {
            if (code == scan::f10) return -1;
            for (int i = 0; i < subject_count; ++i) {
                if (code == subjects[i].scan_code && present[i]) return i;
            }
        }
        error_beep();
    }
}

void show_index(TextFile* file) {
    draw_title_bar();  // the index goes on from where the title bar's text ended
    rewind_file(file);
    HelpLines lines(file);
    while (lines.next() && !lines.is_topic_marker())
        lines.show();
    rewind_file(file);
    write_at(hint_row, 65, "<F10> to EXIT");
    write_at(code_row, 20, "Make Selection : ");
}

uint8_t capital(uint8_t character) {
    return character >= 'a' && character <= 'z' ? static_cast<uint8_t>(character - 'a' + 'A')
                                                : character;
}

// The next key of a topic code: its character, a letter in capitals, or -1 for F10. Other
// extended keys are refused, and Return too when refuse_return.
int take_code_key(bool refuse_return) {
    for (;;) {
        uint16_t code;
        if (read_key(code)) {
            if (code != return_key || !refuse_return) return capital(static_cast<uint8_t>(code));
        } else if (code == scan::f10) {
            return -1;
        }
        error_beep();
    }
}

void show_code_character(char& slot, int character) {
    slot = static_cast<char>(character);
    console_write(&slot, 1);
}

// Takes a topic code of code_width characters at the selection prompt; false on F10. A
// one-character code is any ordinary key. With two characters Return is refused as the
// first, and as the second it starts the code afresh, the first staying on the screen.
bool take_topic_code(int code_width, char topic_code[3]) {
    blank_cells(code_row, code_column, 3);
    set_cursor(code_row, code_column);
    show_underline_cursor();
    int first = take_code_key(code_width == 2);
    if (first < 0) return false;
    show_code_character(topic_code[0], first);
    if (code_width == 1) return true;
    int second;
    while ((second = take_code_key(false)) == return_key) {
        error_beep();
        if ((first = take_code_key(true)) < 0) return false;
        show_code_character(topic_code[0], first);
    }
    if (second < 0) return false;
    show_code_character(topic_code[1], second);
    return true;
}

// The index and the selection prompt, then the pager, until F10 at the prompt.
void browse_help_file(int code_width) {
    for (;;) {
        show_index(program.current_file.get());
        int shown;
        do {
            char topic_code[3] = {};
            if (!take_topic_code(code_width, topic_code)) return;
            shown = help_pager(program.current_file.get(), topic_code, code_width);
        } while (shown == 0);
    }
}

}  // namespace

void help_menu() {
    draw_title_bar();
    bool present[subject_count];
    std::string found[subject_count];
    int count = probe_help_files(present, found);
    if (count == 0) {
        show_no_help_message();
        return;
    }
    int chosen = 0;
    if (count == 1) {
        while (!present[chosen])
            ++chosen;
    } else {
        chosen = select_subject(present);
        if (chosen < 0) return;
    }
    // The probe closed the file again; it may be gone by now.
    program.current_file.reset(open_text_file(found[chosen].c_str(), OpenMode::read));
    if (program.current_file == nullptr) {
        error_beep();
        return;
    }
    set_file_buffer(program.current_file.get(), program.file_buffer, file_buffer_size);
    browse_help_file(subjects[chosen].code_width);
    close_current_file();
}

}  // namespace peltra
