#include "frame/program_state.h"

#include <cstring>

namespace peltra {

int16_t active_port = 0;
bool port_switch_allowed = true;
bool menu_running = true;
uint8_t* serial_buffer = nullptr;
bool screen_echo_off = false;
bool capture_on = false;
bool full_screen = true;
TextFile* current_file = nullptr;
char default_extension[4] = {};
char selected_file_name[selected_file_name_size] = {};
char file_buffer[file_buffer_size];
Window* port_window_slot[2] = {};
Window* current_port_window = nullptr;

void reset_program_state() {
    active_port = 0;
    port_switch_allowed = true;
    menu_running = true;
    screen_echo_off = false;
    capture_on = false;
    full_screen = true;
    current_file = nullptr;
    std::memset(default_extension, 0, sizeof default_extension);
    std::memset(selected_file_name, 0, sizeof selected_file_name);
    port_window_slot[0] = port_window_slot[1] = nullptr;
    current_port_window = nullptr;
}

}  // namespace peltra
