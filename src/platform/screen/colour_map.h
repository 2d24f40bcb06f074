// DOS text colours on a curses terminal. The PC numbers its colours blue-green-red
// (1 blue, 4 red), curses red-green-blue (1 red, 4 blue), so the low three bits are
// reordered. A bright foreground (8-15) is colour + 8 on a 16-colour terminal and bold
// on an 8-colour one. The bright bit of the background is the PC's blink attribute, which
// a terminal cannot show reliably: the background keeps its base colour.
#pragma once

#include <cstdint>

namespace peltra {

// The curses colour number (0-15) of a DOS colour (0-15); bright colours only when the
// terminal has 16.
int curses_colour(int dos_colour, bool sixteen_colours);

// How one cell attribute is drawn: a colour pair and whether it is bold. Pair 0 stands for
// black on black, which the renderer draws with a pair of its own where the terminal keeps
// its own colours in the curses default pair.
struct CursesPen {
    int pair = 0;
    int foreground = 0;
    int background = 0;
    bool bold = false;
    bool operator==(const CursesPen&) const = default;
};

CursesPen pen_for_attribute(uint8_t attribute, bool sixteen_colours);

// How many pairs pen_for_attribute hands out, pair 0 included.
int pens_needed(bool sixteen_colours);

}  // namespace peltra
