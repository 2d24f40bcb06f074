// Console line input, as the DOS console read a line: the typed characters echo at the
// screen cursor; Backspace takes back the last one; Esc clears the line; F3 copies the rest
// of the previous line (the one entered before, as the DOS template); Return ends the line.
// Nothing is polled meanwhile: the device's output waits in the receive queue.
#pragma once

namespace peltra {

// Writes prompt at the cursor, then reads at most limit - 1 characters into buffer (which
// holds limit bytes) and terminates them. A key waiting before the call is the line's first
// key. A character beyond the limit rings the bell and is dropped; control characters
// other than the editing keys, and extended keys other than F3, are ignored. Returns the
// length, 0 for an empty line.
int read_console_line(const char* prompt, char* buffer, int limit);

// Removes the blanks before and after a typed name, which on DOS were padding and never
// part of it, in place; the length left.
int drop_surrounding_blanks(char* text);

}  // namespace peltra
