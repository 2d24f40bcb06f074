// The BIOS keyboard service (interrupt 0x16) on the host's key queue, and the scan codes
// that the program acts on. An ordinary key has its character and its main-keyboard scan
// code (always below 59); an extended key has character 0 and its scan code.
#pragma once

#include <cstdint>

#include "platform/base/host.h"

namespace peltra {

namespace scan {
constexpr uint8_t f1 = 0x3B, f2 = 0x3C, f3 = 0x3D, f4 = 0x3E, f5 = 0x3F, f6 = 0x40, f7 = 0x41,
                  f8 = 0x42, f9 = 0x43, f10 = 0x44, f11 = 0x85, f12 = 0x86;
constexpr uint8_t home = 0x47, up = 0x48, page_up = 0x49, left = 0x4B, right = 0x4D, end = 0x4F,
                  down = 0x50, page_down = 0x51, insert = 0x52, del = 0x53;
// A key the terminal has but this table lacks (Shift+F1, Ctrl+Left and the like): an
// extended key no handler acts on, so each answers it as any other extended key.
constexpr uint8_t unknown = 0xFF;
}  // namespace scan

// The scan code the PC keyboard gives with an ordinary character (US layout); control
// characters take the scan code of their letter, Enter 0x1C, Backspace 0x0E, Esc 0x01,
// Tab 0x0F. Bytes no key produces give 0.
uint8_t scan_code_for_character(uint8_t character);
// The scan code of Alt with a letter or digit (character 0); 0 for other characters.
uint8_t alt_scan_code(uint8_t character);

// An ordinary key as the BIOS gives it, and an extended one.
BiosKey ordinary_key(uint8_t character);
BiosKey extended_key(uint8_t scan_code);

// Interrupt 0x16 service 0: waits for a key and takes it (nothing is polled meanwhile).
BiosKey bios_wait_key();
// Interrupt 0x16 service 1: true and the key, not taken, when one is waiting. Never waits.
bool bios_key_waiting(BiosKey& key);

// False when the keyboard asks the idle moment to end at once: a key was just taken (the
// program is busy acting on it, and a loop that polls the port once more before it acts
// would otherwise act up to an idle moment late), or a key has come that no idle moment
// has passed over yet. True when no key waits, or when the waiting key has already been
// passed over once.
bool keyboard_lets_idle_block();

// Drops keys queued in the platform (program start in tests).
void reset_keyboard();

}  // namespace peltra
