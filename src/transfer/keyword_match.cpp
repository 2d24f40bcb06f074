/*
 * Matches a keyword's tail one character at a time, buffering what it reads so that a mismatch or
 * an early file end can still send it.
 */
#include "transfer/keyword_match.h"

#include <cstddef>

#include "frame/port_io.h"
#include "link/transfer_frame.h"

namespace peltra {

namespace {

constexpr size_t longest_tail = 5;  // "ECTOR"

void send_unpaced(const int* characters, size_t count) {
    for (size_t i = 0; i < count; ++i)
        send_byte(static_cast<uint8_t>(characters[i]));
}

bool is_letter(int c, char capital) {
    // ASCII small letters lie 0x20 above their capitals: 'T' is 0x54, 't' 0x74.
    return c == capital || c == capital + 0x20;
}

}  // namespace

bool match_keyword(FileCharacters& file, const char* keyword_tail) {
    int read[longest_tail];
    size_t count = 0;
    // The count limit keeps read within its five slots.
    for (const char* letter = keyword_tail; *letter != '\0' && count < longest_tail; ++letter) {
        int c = file.next();
        if (c == end_of_file) {
            send_unpaced(read, count);
            return false;
        }
        // Stored before the comparison, so "BTX" sends "TX".
        read[count++] = c;
        if (!is_letter(c, *letter)) {
            send_unpaced(read, count);
            return false;
        }
        if (abort_key_pressed()) return false;
    }
    return file.next() == ' ';
}

}  // namespace peltra
