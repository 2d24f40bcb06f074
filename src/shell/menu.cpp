#include "shell/menu.h"

#include "frame/frame.h"
#include "frame/port_io.h"
#include "frame/program_state.h"
#include "platform/screen/console.h"
#include "platform/screen/screen.h"
#include "platform/screen/windows.h"
#include "platform/serial/serial.h"
#include "shell/startup.h"
#include "terminal/terminal_mode.h"
#include "transfer/transfers.h"

namespace peltra {

namespace {

constexpr int menu_column = 17;

void draw_menu() {
    draw_title_bar();
    program.screen_echo_off = false;
    set_cursor(5, 35);
    paint_chars(15, 0, ' ', 7);
    console_print("OPTIONS");
    write_at(7, menu_column, "1)  Communicate with the Corvane");
    write_at(8, menu_column, "2)  DownLoad a Text File to the Corvane");
    write_at(9, menu_column, "3)  DownLoad an EEPROM Dump File to the Corvane");
    write_at(10, menu_column, "4)  UpLoad Corvane Button Contents to a Text File");
    write_at(11, menu_column, "5)  UpLoad Corvane EEPROM Contents to a File");
    if (program.port_switch_allowed) {
        write_at(12, menu_column,
                 program.active_port == 1 ? "6)  Change I/O Port From COM1 to COM2"
                                          : "6)  Change I/O Port From COM2 to COM1");
    }
    write_at(14, menu_column, "0)  Exit to DOS");
    show_underline_cursor();
}

void print_prompt() {
    write_at(17, 25, "Response : (1,2,3,4,5");
    console_print(program.port_switch_allowed ? ",6 or 0) : " : " or 0) : ");
}

// The new port opens while the old one is still open, on the same serial_buffer: nothing
// reads the old port between the two steps and its close discards what it had waiting,
// so the block is never used by both ports at once.
void switch_port() {
    int16_t old_port = program.active_port;
    program.active_port = static_cast<int16_t>(old_port == 1 ? 2 : 1);
    show_connecting(program.active_port);
    if (open_and_configure_port(program.active_port) == SerialStatus::done) {
        (void)close_port(old_port);  // the old port is open: its close cannot fail
        select_window(program.port_window_slot[program.active_port - 1]);
    } else {
        error_beep();
        program.active_port = old_port;
    }
}

}  // namespace

int run_menu_option(int16_t option) {
    // A transfer chosen is the user's act that connects a port closed by its server again.
    if (option >= 2 && option <= 5) (void)reconnect_closed_port();
    switch (option) {
        case 0:
            program.menu_running = false;
            return 1;
        case 1:
            show_port_window();
            terminal_mode();
            return 1;
        case 2:
            download_text_file();
            return 1;
        case 3:
            download_eeprom_file();
            return 1;
        case 4:
            upload_buttons();
            return 1;
        case 5:
            upload_eeprom();
            return 1;
        case 6:
            if (program.port_switch_allowed) {
                switch_port();
            } else {
                error_beep();
            }
            return 1;
        default:
            error_beep();
            return 0;
    }
}

void menu_loop() {
    while (program.menu_running) {
        draw_menu();
        int handled;
        do {
            print_prompt();
            uint16_t code;
            int ordinary = wait_key_polling(code);
            poll_port();
            handled = run_menu_option(ordinary ? static_cast<int16_t>(code - '0') : -1);
        } while (handled == 0);
    }
}

}  // namespace peltra
