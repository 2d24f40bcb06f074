#include "shell/startup.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>

#include "frame/frame.h"
#include "frame/port_io.h"
#include "frame/program_state.h"
#include "platform/network/network_address.h"
#include "platform/ports/port_list.h"
#include "platform/screen/console.h"
#include "platform/screen/screen.h"
#include "platform/screen/windows.h"
#include "platform/serial/port_paths.h"
#include "platform/serial/serial.h"
#include "platform/serial/serial_refusal.h"
#include "shell/menu.h"

namespace peltra {

namespace {

constexpr int message_row = 6;
constexpr int message_column = 20;
constexpr int hint_row = 11;

// What the last try to open each port gave, for the no-port screen.
using OpenStatuses = std::array<SerialStatus, 2>;

void probe_com2(OpenStatuses& open_statuses) {
    show_connecting(2);
    open_statuses[1] =
        open_port(2, receive_queue_size, transmit_queue_size, 0, 0, program.serial_buffer);
    if (open_statuses[1] != SerialStatus::done) program.port_switch_allowed = false;
    (void)close_port(2);  // whatever the open gave: a port it refused is not open
}

// Opens COM1, or else COM2, and creates the windows; false when neither port opens.
bool open_a_port(OpenStatuses& open_statuses) {
    program.active_port = 1;
    show_connecting(1);
    open_statuses[0] = open_and_configure_port(1);
    if (open_statuses[0] == SerialStatus::done) {
        if (program.port_switch_allowed) create_port_window(2);
        create_port_window(1);
        select_window(program.port_window_slot[0]);
        return true;
    }
    program.port_switch_allowed = false;
    program.active_port = 2;
    show_connecting(2);
    open_statuses[1] = open_and_configure_port(2);
    if (open_statuses[1] == SerialStatus::done) {
        create_port_window(2);
        return true;
    }
    return false;
}

void end_screen() {
    set_cursor(0, 0);
    clear_screen();
}

// One line under the message for each port: its path and why it could not be used. A long
// path moves the line left, then is shortened at its front.
void show_refusal(const OpenStatuses& open_statuses, int port) {
    char head[] = "COM1  ";
    head[3] = static_cast<char>('0' + port);
    const char* path = serial_port_path(port);
    const char* reason = serial_refusal_reason(refusal_of(open_statuses[port - 1]));
    int fixed = static_cast<int>(strlen(head) + strlen(": ") + strlen(reason));
    int length = fixed + static_cast<int>(strlen(path));
    int column = std::clamp(screen_columns - length, 1, message_column);
    size_t room = static_cast<size_t>(std::max(screen_columns - column - fixed, 0));
    std::string shown = fitted_text(path, room);
    write_at(message_row + 1 + port, column, "%s%s: %s", head, shown.c_str(), reason);
}

// Where to look, capitalised as a sentence and cut at the end of the row; nothing when
// the reason says it all.
void show_hint(int row, std::string hint) {
    if (hint.empty()) return;
    hint[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(hint[0])));
    size_t room = static_cast<size_t>(screen_columns - message_column);
    if (hint.size() > room) hint = hint.substr(0, room - 3) + "...";
    write_at(row, message_column, "%s", hint.c_str());
}

// Below the reasons, where to look: one line for each different hint the two give.
void show_hints(const OpenStatuses& open_statuses) {
    std::string com1 = serial_refusal_hint(refusal_of(open_statuses[0]));
    std::string com2 = serial_refusal_hint(refusal_of(open_statuses[1]));
    show_hint(hint_row, com1);
    if (com2 != com1) show_hint(hint_row + 1, com2);
}

void no_port_exit(const OpenStatuses& open_statuses) {
    program.active_port = 0;
    draw_title_bar();
    write_at(message_row, message_column, "No COM Port Found, Press any Key to EXIT");
    show_refusal(open_statuses, 1);
    show_refusal(open_statuses, 2);
    show_hints(open_statuses);
    uint16_t code;
    read_key(code);
    end_screen();
    show_underline_cursor();
}

}  // namespace

void show_connecting(int port) {
    const char* path = serial_port_path(port);
    NetworkAddress address;
    std::string error;
    if (path == nullptr || !parse_network_address(path, address, error)) return;
    draw_title_bar();
    std::string head = "Connecting to COM" + std::to_string(port) + ": ";
    size_t room = static_cast<size_t>(screen_columns - message_column) - head.size();
    write_at(message_row, message_column, "%s%s", head.c_str(),
             fitted_text(address.endpoint, room).c_str());
}

bool run_peltra() {
    clear_screen();
    program.default_extension[0] = '\0';
    program.serial_buffer = obtain_serial_buffer();
    OpenStatuses open_statuses{};
    program.active_port = 1;
    probe_com2(open_statuses);
    if (!open_a_port(open_statuses)) {
        no_port_exit(open_statuses);
        return false;
    }
    menu_loop();
    end_screen();
    (void)close_port(program.active_port);  // the active port is open: its close cannot fail
    show_underline_cursor();
    return true;
}

}  // namespace peltra
