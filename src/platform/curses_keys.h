// The named keys of the decoder as curses reports them.
#pragma once

#include "platform/key_decoder.h"

namespace peltra {

// The named key for a curses KEY_ code (NamedKey::other for keys not named here); false for
// the codes that are no key pressed (mouse events, a resize).
bool named_key_for_curses(int code, NamedKey& key);

}  // namespace peltra
