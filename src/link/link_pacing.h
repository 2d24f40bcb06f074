// Pacing of the conversation with the device: every byte sent waits for the device's
// answer, with a time-out in whole seconds of calendar time.
#pragma once

#include <cstdint>

namespace peltra {

// The greeting: sends CR ESC CR and waits up to 2 seconds for two line feeds. True when
// they came (screen_echo_off is then clear); false, telling nobody, when they did not
// (screen_echo_off is then left set).
bool greet_device();
// The greeting, and when the device did not answer, the message and a key. screen_echo_off
// is clear on both exits.
bool wake_device();

// One reply from the device within limit seconds: the byte (sign-extended as poll_port
// gives it, never 0), or 0 after a time-out, when the time-out has been handled: the
// current file closed and, on the full screen, the message shown, a key taken, the port
// window hidden. A limit of N ends more than N-1 and at most N seconds after the start
// reading.
int16_t wait_reply(int16_t limit_seconds);

// send_byte, then one wait_reply; false on a time-out (already handled).
bool paced_send(uint8_t byte, int16_t limit_seconds);
// wait_reply again and again until it returns expected; other bytes are dropped. The limit
// applies to each reply afresh. False on a time-out (already handled).
bool await_reply(uint8_t expected, int16_t limit_seconds);

// Silences a sending device: a space, the received bytes discarded, a pause of
// pause_count steps, and again while bytes came in during the pause. Bounded, so a line
// that never falls silent cannot hold the program for ever.
void stop_sequence(unsigned pause_count);

// Prints at the cursor the full path of the file the last file prompt opened.
void show_file_path();

}  // namespace peltra
