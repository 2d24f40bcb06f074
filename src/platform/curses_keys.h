// The named keys of the decoder as curses reports them.
#pragma once

#include "platform/key_decoder.h"

namespace peltra {

// The named key for a curses KEY_ code; false for keys the program has no use for.
bool named_key_for_curses(int code, NamedKey& key);

}  // namespace peltra
