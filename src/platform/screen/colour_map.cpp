/*
 * Turns a DOS attribute byte into curses colours, a pair number and a bold flag, by table and bit
 * arithmetic without any state.
 */
#include "platform/screen/colour_map.h"

namespace peltra {

namespace {
constexpr int dos_to_curses[8] = {0, 4, 2, 6, 1, 5, 3, 7};
}

int curses_colour(int dos_colour, bool sixteen_colours) {
    int base = dos_to_curses[dos_colour & 7];
    bool bright = (dos_colour & 8) != 0;
    return bright && sixteen_colours ? base + 8 : base;
}

CursesPen pen_for_attribute(uint8_t attribute, bool sixteen_colours) {
    int foreground = attribute & 0x0F;
    int background = (attribute >> 4) & 7;
    CursesPen pen;
    pen.foreground = curses_colour(foreground, sixteen_colours);
    pen.background = curses_colour(background, false);
    pen.bold = !sixteen_colours && foreground >= 8;
    int foreground_bits = sixteen_colours ? foreground : foreground & 7;
    // The background selects a block of 16 or 8 pairs, the foreground the pair within it: 0x1E
    // gives 16 + 14 = 30 with sixteen colours, 8 + 6 = 14 and bold with eight.
    pen.pair = (sixteen_colours ? background << 4 : background << 3) + foreground_bits;
    return pen;
}

int pens_needed(bool sixteen_colours) {
    return sixteen_colours ? 128 : 64;
}

}  // namespace peltra
