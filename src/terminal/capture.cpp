#include "terminal/capture.h"

#include "files/transfer_file.h"
#include "frame/default_directory.h"
#include "frame/frame.h"
#include "frame/port_io.h"
#include "frame/program_state.h"
#include "link/link_pacing.h"
#include "link/transfer_frame.h"
#include "platform/files/text_file.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/console.h"
#include "platform/screen/screen.h"
#include "platform/screen/windows.h"

namespace peltra {

namespace {

constexpr int status_row = 23;
constexpr int hint_row = 24;
constexpr int hint_column = 40;

// NUL cannot be told from "nothing received" and CR is dropped because the file's own line
// ends are written with each LF. Takes one received byte, if any, into the file; false
// when it did not reach the file.
bool store_next_byte() {
    int16_t byte = poll_port();
    return byte == 0 || byte == '\r' ||
           write_char(program.current_file.get(), static_cast<uint8_t>(byte)) == 0;
}

enum class CaptureGoes { on, ended, failed };

// Takes the waiting key: an ordinary key goes to the device (what arrives while it waits
// for the line is stored), F5 and F10 end the capture, and every other extended key (F1
// too: no help while a file is open) is refused.
CaptureGoes capture_key() {
    uint16_t code;
    if (read_key(code)) {
        return send_typed_byte(static_cast<uint8_t>(code), store_next_byte) ? CaptureGoes::on
                                                                            : CaptureGoes::failed;
    }
    if (code == scan::f5 || code == scan::f10) return CaptureGoes::ended;
    error_beep();
    return CaptureGoes::on;
}

// Unlike the terminal, each pass takes a byte before it looks at the keyboard, so typing
// never holds back the storing of what arrives. Non-zero when a byte did not reach the
// file: the capture stops at once rather than drop data unseen.
int capture_received_bytes() {
    for (;;) {
        if (!store_next_byte()) return 1;
        uint8_t character;
        uint16_t scan_code;
        if (!key_waiting(character, scan_code)) continue;
        CaptureGoes goes = capture_key();
        if (goes != CaptureGoes::on) return goes == CaptureGoes::failed ? 1 : 0;
    }
}

// Stays on row 23 after the capture, until the screen is next redrawn, so the user sees
// that the file holds less than the window showed.
void report_capture_failure() {
    write_fitted(status_row, 1, "Write Error - Capture to \"", program.selected_file_name,
                 "\" Stopped");
}

void show_capture_status() {
    write_at(status_row, 1, "Capturing to : ");
    show_file_path();
    write_at(hint_row, hint_column, "<F5> - Turn Capture OFF");
    hide_cursor();
    activate_window(program.current_port_window);
}

}  // namespace

void capture_to_file() {
    hide_port_window(program.active_port);
    blank_cells(hint_row, hint_column, 23);
    show_transfer_title(29, 30, "Capture Data to a File");
    if (!choose_transfer_file("CVC", FileDirection::destination)) {
        show_port_window();
        draw_key_hints();
        return;
    }
    show_port_window();
    show_capture_status();
    program.capture_on = true;
    int failed = capture_received_bytes();
    if (close_current_file() != 0) failed = 1;
    blank_cells(status_row, 0, screen_columns);
    if (failed) report_capture_failure();
    draw_key_hints();
    program.capture_on = false;
}

}  // namespace peltra
