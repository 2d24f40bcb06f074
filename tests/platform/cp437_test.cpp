#include "platform/base/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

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

// Linux names (UTF-8) on the screen, and typed names (CP437) on the disk.
TEST(Cp437, NamesCrossBetweenUtf8AndTheCodePage) {
    struct Case {
        std::string utf8, shown;
        bool well_formed;
    };
    const std::vector<Case> cases = {
        {"plain.cvx", "plain.cvx", true},
        {"caf\xC3\xA9 \xE2\x94\x80", "caf\x82 \xC4", true},  // café ─
        {"\xE2\x82\xAC\xF0\x9F\x98\x80", "??", true},        // € and an emoji: not in CP437
        {"tab\there\x1B", "tab?here?", true},                // control codes never pass
        {"latin1 \xE9t\xE9", "latin1 ?t?", false},
        {"cut \xC3", "cut ?", false},
        {"overlong \xC0\xAF", "overlong ??", false},
        {"surrogate \xED\xA0\x80", "surrogate ???", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp437_from_utf8(c.utf8), c.shown) << c.utf8;
        EXPECT_EQ(is_utf8(c.utf8), c.well_formed) << c.utf8;
    }
    std::string every_high_byte;
    for (int byte = 0x80; byte < 256; ++byte)
        every_high_byte += static_cast<char>(byte);
    std::string as_utf8 = utf8_from_cp437("x" + every_high_byte);
    EXPECT_TRUE(is_utf8(as_utf8));
    EXPECT_EQ(cp437_from_utf8(as_utf8), "x" + every_high_byte);
}

// What a command writes of a name or a file's text: nothing that a terminal would take as
// a control sequence, and every other character as it is.
TEST(Cp437, TextForTheTerminalShowsControlsAsTheirBytes) {
    struct Case {
        std::string text, shown;
    };
    const std::vector<Case> cases = {
        {"plain /dev/ttyUSB0 C:\\x", "plain /dev/ttyUSB0 C:\\x"},
        {"caf\xC3\xA9 \xE2\x94\x80 \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x94\x80 \xF0\x9F\x98\x80"},
        {"7\x1B[31m", "7\\x1B[31m"},
        {"\x1B]0;owned\x07", "\\x1B]0;owned\\x07"},
        {"a\tb\nc\rd", "a\\x09b\\x0Ac\\x0Dd"},
        {std::string("nul\0", 4), "nul\\x00"},
        {"del\x7F", "del\\x7F"},
        {"c1 \xC2\x9B"
         "31m \xC2\x85 \xC2\xA0",
         "c1 \\xC2\\x9B31m \\xC2\\x85 \xC2\xA0"},
        {"raw c1 \x9B"
         "31m",
         "raw c1 \\x9B31m"},
        {"latin1 \xE9t\xE9", "latin1 \\xE9t\\xE9"},
        {"cut \xE2\x94", "cut \\xE2\\x94"},
        {"overlong \xC0\xAF", "overlong \\xC0\\xAF"},
        {"surrogate \xED\xA0\x80", "surrogate \\xED\\xA0\\x80"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(visible_text(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace peltra
