// The frame every screen shares: the title bar, the port windows, the terminal's key-hint
// line; the reading of keys; and the error beep.
//
// Keys: read_key and key_waiting give an ordinary key as its character code and an
// extended key as its scan code. F5 (0x3F) and '?' are the same number, as are F10 and
// 'D', F1 and ';': callers tell the two kinds apart only by the result of read_key.
#pragma once

#include <cstdint>

namespace peltra {

constexpr uint8_t title_bar_row = 0;

// Clears the screen and draws the title bar for active_port.
void draw_title_bar();
// Called as received bytes are taken: when the active port's device has gone away or come
// back since the title bar was drawn, the bar's notice says so.
void note_port_presence();
// Creates the port's window, shows it once and takes it off the screen again; 0 when
// done, else the error number of the window kit.
int create_port_window(int port);
void show_port_window();
void hide_port_window(int port);
void draw_key_hints();

// Waits for a key (nothing is polled) and takes it: 1 and the character for an ordinary
// key, 0 and the scan code for an extended key.
int read_key(uint16_t& code);
// 1 and the key's character and scan code when a key is waiting (not taken), else 0.
int key_waiting(uint8_t& character, uint16_t& scan_code);
// Takes and drops every key already typed; returns how many.
int discard_keys();
// 450 Hz for 9 clock ticks; returns when the tone ends.
void error_beep();

// Polls the port until a key is waiting; the key is left waiting.
void poll_until_key_waiting();
// The usual wait for a key: poll the port until a key is waiting, then take it.
int wait_key_polling(uint16_t& code);

// The cursor as the screens use it: hidden, or the underline of a prompt.
void hide_cursor();
void show_underline_cursor();

}  // namespace peltra
