#include "files/file_prompts.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "files/console_line.h"
#include "files/directory_browser.h"
#include "frame/default_directory.h"
#include "frame/frame.h"
#include "frame/port_io.h"
#include "frame/program_state.h"
#include "platform/base/cp437.h"
#include "platform/files/dos_names.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/console.h"
#include "platform/screen/screen.h"

namespace peltra {

namespace {

constexpr int name_limit = 80;  // at most 79 typed characters
// Row 22's refusal of a source: the check's words, then the name between these.
constexpr int refusal_column = 8;
constexpr const char* before_name = "  \"";
constexpr const char* after_name = "\"  -  Try Again";

// Steps 2 to 6 of every pass: the key hints, the default directory and extension, and the
// name question with the cursor after it. The hint row is blanked whole first: the
// terminal's "<F1> - HELP" starts a column earlier than "<F1> - Directory", and the capture
// prompt comes up over it.
void draw_prompt_lines() {
    blank_cells(24, 0, 80);
    write_at(24, 1, "<F1> - Directory");
    write_at(24, 65, "<F10> to EXIT");
    write_fitted(17, 1, "Default Directory: ", default_directory_string(), "");
    write_at(18, 2, "Default File Ext: \".%s\"", program.default_extension);
    write_at(20, 5, "Enter File Name :  ");
    show_underline_cursor();
}

// Polls the port until a key is waiting; the key stays waiting. Returns its scan code.
uint16_t waiting_scan_code() {
    poll_until_key_waiting();
    uint8_t character;
    uint16_t scan_code;
    key_waiting(character, scan_code);
    return scan_code;
}

// The name typed after the first key, which is still waiting, without the blanks around
// it; its length. The echo of a long name runs on into the next row, so all of it is
// blanked, not just this row's end.
int read_typed_name() {
    blank_cells(24, 0, 80);
    int length = read_console_line("", program.selected_file_name, name_limit);
    blank_cells(20, 23, std::max(57, length + 1));
    return drop_surrounding_blanks(program.selected_file_name);
}

// A name whose last part is empty or starts with its dot (sub/ completed to sub/.CVC) has
// nothing before its extension: no name on DOS, a hidden file on Linux.
bool names_a_file(const char* name) {
    const char* slash = strrchr(name, '/');
    const char* last = slash != nullptr ? slash + 1 : name;
    return *last != '\0' && *last != '.';
}

// Appends "." and default_extension to a name with no dot anywhere.
bool complete_name() {
    char* name = program.selected_file_name;
    if (strchr(name, '.') != nullptr) return false;
    size_t used = strlen(name);
    std::snprintf(name + used, sizeof program.selected_file_name - used, ".%s",
                  program.default_extension);
    return true;
}

// A key pressed before any typing: F10 leaves (true); F1 runs the directory browser; any
// other key is refused with the beep.
bool command_key_leaves() {
    uint16_t code;
    bool ordinary = read_key(code) == 1;
    if (!ordinary && code == scan::f10) return true;
    if (!ordinary && code == scan::f1) {
        directory_browser(false);
    } else {
        error_beep();
    }
    return false;
}

// The path of the file selected_file_name names, resolved the DOS way; selected_file_name
// then holds that name as found (in the screen's code page, as typed names are).
std::string resolve_selected_name() {
    std::string path = resolve_dos_name(program.selected_file_name, NameKind::file);
    std::snprintf(program.selected_file_name, sizeof program.selected_file_name, "%s",
                  cp437_from_utf8(path).c_str());
    return path;
}

TextFile* open_source() {
    if (!names_a_file(program.selected_file_name)) return nullptr;
    return open_text_file(resolve_selected_name().c_str(), OpenMode::read);
}

TextFile* open_typed_source() {
    TextFile* file = open_source();
    if (file == nullptr && complete_name()) file = open_source();
    return file;
}

// The question about an existing destination at path; the file opened as answered, or null
// with reselect true when the user wants another name.
TextFile* ask_about_existing(const std::string& path, bool& reselect) {
    write_fitted(22, 8, "\"", program.selected_file_name, "\"  Already Exists  ");
    write_at(23, 10, "Append, Overwrite, or Reselect (A,O,R) ? : ");
    uint16_t code;
    bool ordinary = wait_key_polling(code) == 1;
    reselect = false;
    if (ordinary && (code == 'A' || code == 'a')) {
        return open_text_file(path.c_str(), OpenMode::append);
    }
    // The old file stays until the new one is complete: a transfer that fails must not
    // lose the last good copy.
    if (ordinary && (code == 'O' || code == 'o')) {
        return open_text_file(path.c_str(), OpenMode::replace);
    }
    reselect = true;
    return nullptr;
}

// The typed destination, completed: created when absent, else opened as the user answers
// the question about it. A name that cannot be a file to write (nothing before its
// extension, or an existing entry that is not a regular file: a FIFO, a device, a
// directory) sets refused; reselect is set when the user wants another name.
TextFile* open_typed_destination(bool& refused, bool& reselect) {
    complete_name();
    bool named = names_a_file(program.selected_file_name);
    std::string path = resolve_selected_name();
    EntryKind kind = named ? text_file_kind(path.c_str()) : EntryKind::other;
    refused = kind == EntryKind::other;
    reselect = refused;
    if (kind == EntryKind::absent) return open_text_file(path.c_str(), OpenMode::write);
    return refused ? nullptr : ask_about_existing(path, reselect);
}

}  // namespace

bool source_refusal_fits(const std::string& words) {
    size_t row = refusal_column + words.size() + std::strlen(before_name) +
                 std::strlen(program.selected_file_name) + std::strlen(after_name);
    return row <= static_cast<size_t>(screen_columns);
}

bool source_file_prompt(SourceCheck check) {
    for (;;) {
        program.current_file.reset();
        draw_prompt_lines();
        uint16_t scan_code = waiting_scan_code();
        blank_cells(22, 0, 80);
        if (scan_code < scan::f1) {
            if (read_typed_name() == 0) return false;
            program.current_file.reset(open_typed_source());
            if (program.current_file == nullptr) {
                write_fitted(22, 8, "Can't find  \"", program.selected_file_name,
                             "\"  -  Try Again");
                continue;
            }
            std::string problem = check == nullptr ? "" : check();
            if (problem.empty()) return true;
            close_text_file(program.current_file.release());
            write_fitted(22, refusal_column, (problem + before_name).c_str(),
                         program.selected_file_name, after_name);
        } else if (command_key_leaves()) {
            return false;
        }
    }
}

// A refused name is named on row 22, after the blanking of the question rows, until the
// next key.
bool destination_file_prompt() {
    bool refused = false;
    for (;;) {
        program.current_file.reset();
        draw_prompt_lines();
        blank_cells(22, 0, 80);
        blank_cells(23, 0, 80);
        if (refused)
            write_fitted(22, 8, "Can't Use  \"", program.selected_file_name, "\"  -  Try Again");
        uint16_t scan_code = waiting_scan_code();
        blank_cells(22, 0, 80);
        refused = false;
        if (scan_code < scan::f1) {
            if (read_typed_name() == 0) return false;
            bool reselect = false;
            program.current_file.reset(open_typed_destination(refused, reselect));
            if (!reselect) return program.current_file != nullptr;
        } else if (command_key_leaves()) {
            return false;
        }
    }
}

}  // namespace peltra
