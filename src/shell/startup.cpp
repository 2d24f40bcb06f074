#include "shell/startup.h"

#include <memory>

#include "frame/frame.h"
#include "frame/program_state.h"
#include "platform/console.h"
#include "platform/screen.h"
#include "platform/serial.h"
#include "platform/windows.h"
#include "shell/menu.h"

namespace peltra {

namespace {

// Obtained once and never released, as the serial kit keeps its queues in it.
uint8_t* obtain_serial_buffer() {
    static auto block = std::make_unique<uint8_t[]>(serial_buffer_size);
    return block.get();
}

void probe_com2() {
    if (open_port(2, receive_queue_size, transmit_queue_size, 0, 0, serial_buffer) != 0) {
        port_switch_allowed = false;
    }
    close_port(2);
}

// Opens COM1, or else COM2, and creates the windows; false when neither port opens.
bool open_a_port() {
    active_port = 1;
    if (open_and_configure_port(1) == 0) {
        if (port_switch_allowed) create_port_window(2);
        create_port_window(1);
        select_window(port_window_slot[0]);
        return true;
    }
    port_switch_allowed = false;
    active_port = 2;
    if (open_and_configure_port(2) == 0) {
        create_port_window(2);
        return true;
    }
    return false;
}

void end_screen() {
    set_cursor(0, 0);
    clear_screen();
}

void no_port_exit() {
    active_port = 0;
    draw_title_bar();
    write_at(6, 20, "No COM Port Found, Press any Key to EXIT");
    uint16_t code;
    read_key(code);
    end_screen();
    show_underline_cursor();
}

}  // namespace

void run_peltra() {
    clear_screen();
    default_extension[0] = '\0';
    serial_buffer = obtain_serial_buffer();
    probe_com2();
    if (!open_a_port()) {
        no_port_exit();
        return;
    }
    menu_loop();
    end_screen();
    close_port(active_port);
    show_underline_cursor();
}

}  // namespace peltra
