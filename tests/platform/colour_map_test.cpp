#include "platform/screen/colour_map.h"

#include <gtest/gtest.h>

namespace peltra {
namespace {

TEST(ColourMap, DrawsDosColoursInCursesOrder) {
    struct PenCase {
        uint8_t attribute;
        bool sixteen;
        int foreground, background;
        bool bold;
    };
    const PenCase cases[] = {
        {0x1F, true, 15, 4, false},  // bright white on blue: the COM1 title bar
        {0x1F, false, 7, 4, true},
        {0x20, true, 0, 2, false},  // black on green: the COM2 title
                                    // bar
        {0x07, true, 7, 0, false},
        {0x0F, true, 15, 0, false},
        {0x0F, false, 7, 0, true},
        {0x4E, true, 11, 1, false},  // yellow on red
        {0x03, true, 6, 0, false},
        {0x06, true, 3, 0, false},
        {0x05, true, 5, 0, false},
        {0x9F, true, 15, 4, false},  // the blink bit leaves the background's base colour
        {0xF0, true, 0, 7, false},
    };
    for (const PenCase& c : cases) {
        CursesPen pen = pen_for_attribute(c.attribute, c.sixteen);
        EXPECT_EQ(pen.foreground, c.foreground) << int(c.attribute) << c.sixteen;
        EXPECT_EQ(pen.background, c.background) << int(c.attribute) << c.sixteen;
        EXPECT_EQ(pen.bold, c.bold) << int(c.attribute) << c.sixteen;
    }
}

// Two attributes share a colour pair exactly when they look the same.
TEST(ColourMap, GivesEachLookItsOwnPair) {
    for (bool sixteen : {true, false}) {
        for (int a = 0; a < 256; ++a) {
            CursesPen pa = pen_for_attribute(static_cast<uint8_t>(a), sixteen);
            ASSERT_GE(pa.pair, 0);
            ASSERT_LT(pa.pair, pens_needed(sixteen));
            EXPECT_EQ(pa.pair == 0, pa.foreground == 0 && pa.background == 0) << a;
            for (int b = 0; b < a; ++b) {
                CursesPen pb = pen_for_attribute(static_cast<uint8_t>(b), sixteen);
                bool same_colours =
                    pa.foreground == pb.foreground && pa.background == pb.background;
                EXPECT_EQ(pa.pair == pb.pair, same_colours) << a << " " << b << " " << sixteen;
            }
        }
    }
}

}  // namespace
}  // namespace peltra
