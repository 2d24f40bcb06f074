// The named keys of the decoder as curses reports them.
#pragma once

#include <cwchar>

#include "platform/keys/key_decoder.h"

namespace peltra {

// The named key for a curses KEY_ code (NamedKey::other for keys not named here); false for
// the codes that are no key pressed (mouse events, a resize).
bool named_key_for_curses(int code, NamedKey& key);

// Feeds one result of curses' get_wch() (kind OK or KEY_CODE_YES, and the input) to the
// decoder: terminfo's keys by name, everything else (the sequences terminfo does not name
// among them) as characters. False when the input was the terminal changing size.
bool feed_curses_input(KeyDecoder& decoder, int kind, wint_t input, uint64_t now_us);

}  // namespace peltra
