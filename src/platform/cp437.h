// Code page 437, the PC's character set, as Unicode: what each byte of the grid looks like
// on a UTF-8 terminal, and which byte a non-ASCII character typed by the user stands for.
#pragma once

#include <cstdint>

namespace peltra {

// The glyph of a grid byte. 0x00 is a blank; 0x01-0x1F and 0x7F are the PC's pictures
// (smileys, card suits, arrows, the house), never control codes.
char32_t cp437_glyph(uint8_t byte);

// The byte 0x80-0xFF whose glyph is this character (accents, box lines, Greek), or 0 when
// the code page has none. Bytes below 0x80 are never given: a typed picture character
// must not turn into a control code sent to the device.
uint8_t cp437_byte_for(char32_t character);

}  // namespace peltra
