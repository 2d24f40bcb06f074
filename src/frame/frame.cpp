/*
 * Draws the title bar and the port windows and reads the keyboard, keeping its state in the global
 * program. hide_port_window files the current window in a port's slot and show_port_window makes
 * the active port's slot current again, so create_port_window must have filled that slot first.
 * Waiting for a key also drives the serial side: poll_until_key_waiting calls poll_port, which
 * takes a received byte and then calls note_port_presence to keep the title bar's notice up to
 * date.
 */
#include "frame/frame.h"

#include <string>

#include "frame/port_io.h"
#include "frame/program_state.h"
#include "platform/base/clock.h"
#include "platform/keys/keyboard.h"
#include "platform/network/network_address.h"
#include "platform/screen/console.h"
#include "platform/screen/screen.h"
#include "platform/screen/windows.h"
#include "platform/serial/port_paths.h"
#include "platform/serial/serial.h"

namespace peltra {

namespace {

constexpr int port_window_rows = 20;
constexpr int port_window_columns = 77;
constexpr int border_colour = 15;

// The maker's notice at the end of the title line: at most 35 characters from column 40.
constexpr const char* makers_notice = "Corvane serial utility for Linux";
constexpr int notice_column = 40;
constexpr int title_bar_columns = 79;

// The notice naming the port while its device is away: unplugged or disconnected with its
// path, or closed by its server (which names itself in the bar, the port being its own).
std::string away_notice(bool closed_by_server) {
    std::string notice = "COM" + std::to_string(program.active_port);
    if (closed_by_server) return notice + " closed by the server";
    const char* path = serial_port_path(program.active_port);
    NetworkAddress address;
    std::string error;
    bool network = parse_network_address(path, address, error);
    notice += network ? " disconnected: " : " unplugged: ";
    // The notice has 39 columns, 40 to 78. "COM1 disconnected: " takes 19 of them and leaves 20
    // for the address; "COM1 unplugged: " takes 16 and leaves 23 for the path.
    size_t room = static_cast<size_t>(title_bar_columns - notice_column) - notice.size();
    return notice + fitted_text(network ? address.endpoint.c_str() : path, room);
}

// Replaces the maker's notice with one naming the port while the active port's device is
// away, and puts the maker's notice back when it returns; the rest of the bar and the
// cursor stay as they are.
void draw_title_notice(bool away, bool closed_by_server) {
    program.away_notice_shown = away;
    program.closed_notice_shown = closed_by_server;
    // Bytes are being received while this runs, so the cursor is put back afterwards and text
    // written at it goes on where it was.
    int row, column;
    get_cursor(row, column);
    blank_cells(title_bar_row, notice_column, title_bar_columns - notice_column);
    const std::string notice = away ? away_notice(closed_by_server) : makers_notice;
    write_at(title_bar_row, notice_column, "%s", notice.c_str());
    set_cursor(row, column);
}

WindowPlace port_window_place() {
    WindowPlace place;
    int mode, columns;
    place.display_kind = get_video_state(mode, columns, place.page);
    place.row = 2;
    place.column = 1;
    return place;
}

constexpr WindowBorder port_window_border{1, border_colour, 0};

}  // namespace

void hide_cursor() {
    set_cursor_shape(1, 0, 0, 1);
}

void show_underline_cursor() {
    set_cursor_shape(0, 12, 13, 1);
}

void draw_title_bar() {
    clear_screen();
    hide_cursor();
    set_cursor(0, 0);
    if (program.active_port == 1) {
        paint_chars(15, 1, ' ', 79);
    } else {
        paint_chars(0, 2, ' ', 79);
    }
    set_cursor(0, 1);
    console_print("   PELTRA   V1.02");
    console_printf("      Port: COM%d", program.active_port);
    // This must begin at notice_column, where draw_title_notice later overwrites it: column 1,
    // plus 17 characters of name, 16 up to the port's digit and 6 spaces, gives 40. Changing any
    // of these texts moves it.
    console_printf("      %s", makers_notice);
    // The bar now carries the maker's notice, so both flags are cleared to match;
    // note_port_presence then sees a difference and replaces the notice if the device is already
    // away.
    program.away_notice_shown = false;
    program.closed_notice_shown = false;
    note_port_presence();
}

void note_port_presence() {
    bool away = port_away(program.active_port);
    bool closed = port_closed_by_server(program.active_port);
    // poll_port comes here on every call, so the bar is redrawn only on a change. Both flags
    // count: a port that stays away but becomes closed by its server needs the other wording.
    if (away != program.away_notice_shown || closed != program.closed_notice_shown)
        draw_title_notice(away, closed);
}

int create_port_window(int port) {
    Window* window = create_window(port_window_rows, port_window_columns, normal_attribute);
    if (window == nullptr) return 1;
    program.current_port_window = window;
    show_window(window, port_window_place(), port_window_border);
    // Hiding is what stores the window in the port's slot, where show_port_window looks for it.
    hide_port_window(port);
    return 0;
}

void show_port_window() {
    draw_title_bar();
    program.current_port_window = program.port_window_slot[program.active_port == 1 ? 0 : 1];
    // A null result means there was nothing to bring back, so the window is shown afresh at its
    // usual place.
    if (redisplay_window(program.current_port_window) == nullptr) {
        show_window(program.current_port_window, port_window_place(), port_window_border);
    }
    activate_window(program.current_port_window);
    select_window(program.current_port_window);
}

// The window hidden is the current one, whatever port says, so port must be the one that window
// belongs to; otherwise it lands in the other port's slot.
void hide_port_window(int port) {
    Window* window = hide_window(program.current_port_window);
    if (window == nullptr) window = program.current_port_window;
    program.port_window_slot[port == 1 ? 0 : 1] = window;
}

void draw_key_hints() {
    blank_cells(24, 0, 80);
    write_at(24, 0, "<F1> - HELP");
    write_at(24, 40, "<F5> - Turn Capture ON ");
    write_at(24, 65, "<F10> to EXIT");
    hide_cursor();
    activate_window(program.current_port_window);
}

int read_key(uint16_t& code) {
    BiosKey key = bios_wait_key();
    // A zero character marks an extended key, which has only its scan code to tell it by.
    if (key.character == 0) {
        code = key.scan_code;
        return 0;
    }
    code = key.character;
    return 1;
}

int key_waiting(uint8_t& character, uint16_t& scan_code) {
    BiosKey key;
    if (!bios_key_waiting(key)) return 0;
    character = key.character;
    scan_code = key.scan_code;
    return 1;
}

int discard_keys() {
    int count = 0;
    uint8_t character;
    uint16_t scan_code, code;
    while (key_waiting(character, scan_code)) {
        // A key is known to be waiting, so this read returns at once.
        read_key(code);
        ++count;
    }
    return count;
}

void error_beep() {
    sound_tone(450, 9);
}

void poll_until_key_waiting() {
    uint8_t character;
    uint16_t scan_code;
    // The polled byte reaches the screen through poll_port, but its value is dropped here. When a
    // key is already waiting, the port is not polled at all.
    while (!key_waiting(character, scan_code))
        poll_port();
}

int wait_key_polling(uint16_t& code) {
    poll_until_key_waiting();
    return read_key(code);
}

}  // namespace peltra
