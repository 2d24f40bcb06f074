// The keys a terminal reports by name, shared by the decoder and its table of sequences.
#pragma once

namespace peltra {

// Keys the terminal reports by name rather than as a character. The decoder looks up the
// scan codes of f1 to del by their place in this list.
enum class NamedKey {
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    home,
    up,
    page_up,
    left,
    right,
    end,
    down,
    page_down,
    insert,
    del,
    backspace,
    enter,
    back_tab,
    other  // a key with no name here: an extended key with scan::unknown
};

}  // namespace peltra
