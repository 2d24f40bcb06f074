/*
 * Sends typed keys to the device until F10, while F1 and F5 hand the screen and keyboard to help
 * or capture and then come back to the same loop.
 */
#include "terminal/terminal_mode.h"

#include "frame/frame.h"
#include "frame/port_io.h"
#include "frame/program_state.h"
#include "help/help_menu.h"
#include "platform/keys/keyboard.h"
#include "terminal/capture.h"

namespace peltra {

namespace {

// Passed to send_typed_byte to take what arrives during its wait; the result is a constant true
// because, unlike the capture's store_next_byte, no file write can fail here.
bool show_received_byte() {
    poll_port();
    return true;
}

}  // namespace

void terminal_mode() {
    bool running = true;
    draw_key_hints();
    while (running) {
        uint16_t code;
        if (wait_key_polling(code)) {
            // A key that connects the port again is not sent: it was typed to nobody.
            if (!reconnect_closed_port())
                send_typed_byte(static_cast<uint8_t>(code), show_received_byte);
        } else if (code == scan::f10) {
            running = false;
        } else if (code == scan::f5) {
            // The capture puts the window and key hints back itself.
            capture_to_file();
        } else if (code == scan::f1) {
            hide_port_window(program.active_port);
            help_menu();
            show_port_window();
            draw_key_hints();
        } else {
            error_beep();
        }
    }
    hide_port_window(program.active_port);
}

}  // namespace peltra
