#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>

namespace peltra {
namespace {

TEST(Cp437, ShowsEachByteAsItsGlyph) {
    struct GlyphCase {
        uint8_t byte;
        char32_t glyph;
    };
    const GlyphCase cases[] = {
        {0x00, U' '}, {0x01, U'☺'}, {0x07, U'•'},      {0x0A, U'◙'}, {0x1B, U'←'}, {0x20, U' '},
        {'A', U'A'},  {0x7F, U'⌂'}, {0x82, U'é'},      {0x9B, U'¢'}, {0xB3, U'│'}, {0xBF, U'┐'},
        {0xC4, U'─'}, {0xC9, U'╔'}, {0xCD, U'═'},      {0xDA, U'┌'}, {0xDB, U'█'}, {0xE1, U'ß'},
        {0xE6, U'µ'}, {0xFE, U'■'}, {0xFF, U'\u00A0'},
    };
    for (const GlyphCase& c : cases) {
        EXPECT_EQ(cp437_glyph(c.byte), c.glyph) << int(c.byte);
    }
}

// Every byte but 0x00 (a blank, like 0x20) has a glyph of its own, and no glyph is a
// control code that could act on the user's terminal.
TEST(Cp437, GlyphsAreDistinctAndPrintable) {
    std::set<char32_t> seen;
    for (int byte = 1; byte < 256; ++byte) {
        char32_t glyph = cp437_glyph(static_cast<uint8_t>(byte));
        EXPECT_TRUE(seen.insert(glyph).second) << byte;
        EXPECT_FALSE(glyph < 0x20 || (glyph >= 0x7F && glyph < 0xA0)) << byte;
    }
}

TEST(Cp437, FindsTheByteOfATypedCharacter) {
    for (int byte = 0x80; byte < 256; ++byte) {
        EXPECT_EQ(cp437_byte_for(cp437_glyph(static_cast<uint8_t>(byte))), byte);
    }
    EXPECT_EQ(cp437_byte_for(U'A'), 0);
    EXPECT_EQ(cp437_byte_for(U'☺'), 0);
    EXPECT_EQ(cp437_byte_for(U'€'), 0);
}

}  // namespace
}  // namespace peltra
