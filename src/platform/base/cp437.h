// Code page 437, the PC's character set, as Unicode: what each byte of the grid looks like
// on a UTF-8 terminal, and which byte a non-ASCII character typed by the user stands for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace peltra {

// The glyph of a grid byte. 0x00 is a blank; 0x01-0x1F and 0x7F are the PC's pictures
// (smileys, card suits, arrows, the house), never control codes.
char32_t cp437_glyph(uint8_t byte);

// The byte 0x80-0xFF whose glyph is this character (accents, box lines, Greek), or 0 when
// the code page has none. Bytes below 0x80 are never given: a typed picture character
// must not turn into a control code sent to the device.
uint8_t cp437_byte_for(char32_t character);

// Names cross between two encodings: Linux names are UTF-8, while the grid, and so every
// name the user types, holds CP437 bytes.

// True when text is well-formed UTF-8 (plain ASCII is).
bool is_utf8(std::string_view text);

// UTF-8 text as CP437 for the screen: printable ASCII stays, other characters the code page
// has become its byte, everything else (control characters, characters it lacks, bytes that
// are not UTF-8) becomes '?', one for each character or stray byte.
std::string cp437_from_utf8(std::string_view text);

// Text from outside (a file, a device name, sysfs) as a command writes it to the user's
// terminal, so that no byte of it acts as a control sequence: C0 controls, DEL, C1 controls
// (U+0080-U+009F) and bytes that are not well-formed UTF-8 become "\xHH", one for each byte;
// everything else, backslashes and characters beyond ASCII included, stays as it is.
std::string visible_text(std::string_view text);

// CP437 text (as typed) as UTF-8: bytes 0x80-0xFF become their glyphs, the rest stays.
std::string utf8_from_cp437(std::string_view text);

}  // namespace peltra
