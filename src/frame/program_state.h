// The program's state: everything it keeps from one call to the next, in one place, so
// that a test can begin from a fresh program. One reset (reset_program) puts all of it back
// as at program start, and the platform's pieces with it (the screen, the windows, the
// keys, the ports, the open files, the file search); a member added here is covered by the
// reset without another line to remember.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/files/text_file.h"
#include "platform/screen/windows.h"

namespace peltra {

constexpr int serial_buffer_size = 20480;
constexpr int receive_queue_size = 20352;
constexpr int transmit_queue_size = 128;
constexpr size_t file_buffer_size = 16384;
// 79 typed characters, 4 of completion, 7 of the suffix of a file written beside the one it
// is to replace (".part99") and the terminator.
constexpr size_t selected_file_name_size = 91;

struct ProgramState {
    int16_t active_port = 0;  // 1 or 2; 0 only on the way out when no port opened
    bool port_switch_allowed = true;
    bool menu_running = true;
    uint8_t* serial_buffer = nullptr;
    bool screen_echo_off = false;  // while set, poll_port shows nothing
    bool capture_on = false;       // while set, poll_port shows received bytes in bright white
    // Clear while a command runs a transfer: nobody sees the screen and nobody can press a
    // key, so a failure is told in the command's outcome instead of by a message and a key.
    bool full_screen = true;
    // The file a transfer, a capture or the help reads or writes; null while none is open.
    // It comes before file_buffer, which it may still have bytes in when a reset drops it.
    OpenTextFile current_file;
    char default_extension[4] = {};
    char selected_file_name[selected_file_name_size] = {};
    char file_buffer[file_buffer_size] = {};

    // The two port window slots (index 0 for COM1) and the window created or shown last.
    Window* port_window_slot[2] = {};
    Window* current_port_window = nullptr;

    // Whether the title bar shows that the active port's device is away, and whether it
    // says that the port's server closed the connection.
    bool away_notice_shown = false;
    bool closed_notice_shown = false;
    // The last line entered at a prompt, which F3 recalls.
    std::string previous_line;
};

extern ProgramState program;

// Puts the program, and the platform under it, back as at program start: an open file is
// closed as unfinished, the windows are gone and the ports closed.
void reset_program();

}  // namespace peltra
