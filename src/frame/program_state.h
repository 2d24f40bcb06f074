// The program-wide variables. They live for the whole run; reset_program_state() puts them
// back as they are at program start, so a test can begin from a fresh program.
#pragma once

#include <cstddef>
#include <cstdint>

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

extern int16_t active_port;  // 1 or 2; 0 only on the way out when no port opened
extern bool port_switch_allowed;
extern bool menu_running;
extern uint8_t* serial_buffer;
extern bool screen_echo_off;  // while set, poll_port shows nothing
extern bool capture_on;       // while set, poll_port shows received bytes in bright white
// Clear while a command runs a transfer: nobody sees the screen and nobody can press a
// key, so a failure is told in the command's outcome instead of by a message and a key.
extern bool full_screen;
extern TextFile* current_file;
extern char default_extension[4];
extern char selected_file_name[selected_file_name_size];
extern char file_buffer[file_buffer_size];

// The two port window slots (index 0 for COM1) and the window created or shown last.
extern Window* port_window_slot[2];
extern Window* current_port_window;

void reset_program_state();

}  // namespace peltra
