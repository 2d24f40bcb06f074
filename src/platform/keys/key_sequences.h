// The escape sequences terminals really send for their keys, whatever TERM says: xterm's
// (ESC O P..S, ESC [ 15~ .. 24~, with modifiers as ESC [ 1;5P or ESC [ 15;2~), the VT220
// style of PuTTY and the Linux console (ESC [ 11~ .. 14~, ESC [ 1~ and 4~ for Home and
// End), the Linux console's ESC [ [ A .. E, rxvt's (ESC [ 7~ and 8~, modifiers as the final
// '$', '^' or '@'), and the SS3 forms of the cursor keys and the keypad. curses decodes what
// terminfo names first; this table takes what it passes on as characters.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/keys/named_key.h"

namespace peltra {

// What a whole sequence stands for: a named key, or a character typed on the keypad
// (typed true). A sequence the table does not know, and a key held with Shift, Ctrl or
// Alt, stand for NamedKey::other: a key no handler acts on, never typed text.
struct SequenceKey {
    bool typed = false;
    uint8_t character = 0;
    NamedKey key = NamedKey::other;
};

// body is the sequence after its ESC, its final byte included ("[15~", "OP", "[[A").
SequenceKey key_for_sequence(std::string_view body);

// True when body (after the ESC, starting with '[' or 'O') is a whole sequence: its last
// byte is a final one. Bytes 0x20 to 0x3F carry on a sequence; '$' ends one (rxvt).
bool sequence_complete(std::string_view body);

}  // namespace peltra
