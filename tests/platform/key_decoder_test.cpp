/*
 * Feeds timed characters and named keys to a fresh KeyDecoder and compares the BiosKey pairs taken
 * out with an expected list. Most tests are tables whose rows run through decode, which feeds the
 * inputs in order, releases what is due at a final time and collects the keys. Terminal byte
 * strings first pass through decode_bytes, and curses codes through named_key_for_curses. Time is
 * only a number passed in, so nothing sleeps and the limit between Alt and a lone ESC is tested to
 * the microsecond.
 */
#include "platform/keys/key_decoder.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys/curses_keys.h"
#include "support/decoded_keys.h"

namespace peltra {
namespace {

// One thing the terminal delivered: a character, or a named key.
struct Input {
    // Made-up time in microseconds. decode does not sort its inputs, so a row must list them in
    // ascending order.
    uint64_t at_us;
    // Chooses which field below counts: decode reads key when true and character when false. The
    // other one is filler.
    bool named;
    char32_t character;
    NamedKey key;
};

Input typed(char32_t character, uint64_t at_us = 0) {
    // The f1 here is never read, because named is false.
    return {at_us, false, character, NamedKey::f1};
}
Input pressed(NamedKey key, uint64_t at_us = 0) {
    return {at_us, true, 0, key};
}

struct DecoderCase {
    const char* name;
    std::vector<Input> inputs;
    uint64_t settled_at_us;  // when the keys are collected
    std::vector<BiosKey> keys;
};

// Each call builds its own decoder, so an ESC still held at the end of one row cannot pair with
// the first input of the next.
std::vector<BiosKey> decode(const std::vector<Input>& inputs, uint64_t settled_at_us) {
    KeyDecoder decoder;
    for (const Input& input : inputs) {
        if (input.named) {
            decoder.feed_named_key(input.key, input.at_us);
        } else {
            decoder.feed_character(input.character, input.at_us);
        }
    }
    // Without this step an ESC at the end of the inputs would still be held and would be missing
    // from the collected keys.
    decoder.release_due(settled_at_us);
    return testing::take_decoded_keys(decoder);
}

// Far past every deadline in the tables, whose last input comes at 80000, so nothing is still held
// when the keys are collected.
constexpr uint64_t later = 1000000;

// A pair is a character byte and a scan code, and both halves are needed to tell keys apart: '?'
// is character 0x3F with scan code 0x35, while F5 is character 0 with scan code 0x3F. Characters
// outside ASCII become their code page 437 byte with scan code 0, as e acute gives 0x82. The euro
// sign has no such byte and yields no key. The smiling face is glyph 1 there, which would read as
// Ctrl-A, so it yields none either.
TEST(KeyDecoder, GivesTheBiosPairOfEachKey) {
    const DecoderCase cases[] = {
        {"question mark", {typed('?')}, later, {{'?', 0x35}}},
        {"F5 shares 0x3F with '?'", {pressed(NamedKey::f5)}, later, {{0, 0x3F}}},
        {"D", {typed('D')}, later, {{'D', 0x20}}},
        {"F10 shares 0x44 with 'D'", {pressed(NamedKey::f10)}, later, {{0, 0x44}}},
        {"semicolon", {typed(';')}, later, {{';', 0x27}}},
        {"F1 shares 0x3B with ';'", {pressed(NamedKey::f1)}, later, {{0, 0x3B}}},
        {"Enter", {typed('\r')}, later, {{13, 0x1C}}},
        {"keypad Enter", {pressed(NamedKey::enter)}, later, {{13, 0x1C}}},
        {"Backspace as DEL", {typed(127)}, later, {{8, 0x0E}}},
        {"Backspace as BS", {typed(8)}, later, {{8, 0x0E}}},
        {"Backspace as a key", {pressed(NamedKey::backspace)}, later, {{8, 0x0E}}},
        {"Tab", {typed('\t')}, later, {{9, 0x0F}}},
        {"Ctrl-C is a key", {typed(3)}, later, {{3, 0x2E}}},
        {"Ctrl-A", {typed(1)}, later, {{1, 0x1E}}},
        {"Ctrl-@", {typed(0)}, later, {{0, 0x03}}},
        {"space", {typed(' ')}, later, {{' ', 0x39}}},
        {"e acute typed", {typed(U'é')}, later, {{0x82, 0}}},
        {"a box line typed", {typed(U'─')}, later, {{0xC4, 0}}},
        {"a character with no byte", {typed(U'€')}, later, {}},
        {"a picture character is not a control code", {typed(U'☺')}, later, {}},
    };
    for (const DecoderCase& c : cases) {
        EXPECT_EQ(decode(c.inputs, c.settled_at_us), c.keys) << c.name;
    }
}

// A letter or digit pairs with the ESC before it at a gap of 29000 but no longer at 30000. A
// paired key has character 0, so x and X give the same {0, 0x2D}. With ESC ESC x the first ESC
// comes out as a key of its own and the second pairs with x.
TEST(KeyDecoder, TellsAltFromEscByTime) {
    const DecoderCase cases[] = {
        {"Alt+x", {typed(27, 0), typed('x', 1000)}, later, {{0, 0x2D}}},
        {"Alt+X", {typed(27, 0), typed('X', 1000)}, later, {{0, 0x2D}}},
        {"Alt+1", {typed(27, 0), typed('1', 29000)}, later, {{0, 0x78}}},
        {"Alt+0", {typed(27, 0), typed('0', 0)}, later, {{0, 0x81}}},
        {"lone ESC", {typed(27, 0)}, escape_pairing_us, {{27, 0x01}}},
        {"ESC then a letter too late",
         {typed(27, 0), typed('x', 30000)},
         later,
         {{27, 0x01}, {'x', 0x2D}}},
        {"ESC then a non-letter",
         {typed(27, 0), typed('[', 1000)},
         later,
         {{27, 0x01}, {'[', 0x1A}}},
        {"ESC then a function key",
         {typed(27, 0), pressed(NamedKey::f1, 1000)},
         later,
         {{27, 0x01}, {0, 0x3B}}},
        {"ESC ESC x",
         {typed(27, 0), typed(27, 1000), typed('x', 2000)},
         later,
         {{27, 0x01}, {0, 0x2D}}},
        {"letters after Alt+x are plain",
         {typed(27, 0), typed('x', 0), typed('y', 0)},
         later,
         {{0, 0x2D}, {'y', 0x15}}},
    };
    for (const DecoderCase& c : cases) {
        EXPECT_EQ(decode(c.inputs, c.settled_at_us), c.keys) << c.name;
    }
}

// The deadline itself is inclusive: an ESC fed at 5000 is still held one microsecond before 5000 +
// escape_pairing_us and is released exactly at it.
TEST(KeyDecoder, HoldsAnEscUntilItsDeadline) {
    KeyDecoder decoder;
    uint64_t deadline = 0;
    // With nothing held the call returns false, so the value in deadline may be used only after a
    // true result.
    EXPECT_FALSE(decoder.escape_deadline(deadline));
    decoder.feed_character(27, 5000);
    ASSERT_TRUE(decoder.escape_deadline(deadline));
    EXPECT_EQ(deadline, 5000 + escape_pairing_us);

    BiosKey key;
    decoder.release_due(deadline - 1);
    EXPECT_FALSE(decoder.take(key));
    decoder.release_due(deadline);
    ASSERT_TRUE(decoder.take(key));
    EXPECT_EQ(key, (BiosKey{27, 0x01}));
    // Releasing the ESC clears its deadline too, so a caller that waits on it has nothing left to
    // wait for.
    EXPECT_FALSE(decoder.escape_deadline(deadline));
}

// What a terminal sends for one key press (all bytes at once) and the keys that come out.
struct SequenceCase {
    // Read as a C string, so a row cannot contain a NUL byte.
    const char* bytes;
    std::vector<BiosKey> keys;
};

// Gives every byte time 0, so no gap inside a sequence can reach the pairing time. The cast to
// unsigned char keeps a byte above 0x7F from going negative where char is signed and turning into
// a huge char32_t.
std::vector<BiosKey> decode_bytes(const std::string& bytes, uint64_t settled_at_us = later) {
    std::vector<Input> inputs;
    for (char c : bytes)
        inputs.push_back(typed(static_cast<unsigned char>(c)));
    return decode(inputs, settled_at_us);
}

// Character 0 marks an extended key, known by its scan code alone. F11 and F12 do not follow on
// from F10: the codes jump from 0x44 to 0x85. unknown_key is the single pair expected for every
// sequence without a key of its own.
const BiosKey f1_key{0, 0x3B}, f2_key{0, 0x3C}, f3_key{0, 0x3D}, f4_key{0, 0x3E}, f5_key{0, 0x3F},
    f6_key{0, 0x40}, f10_key{0, 0x44}, f11_key{0, 0x85}, f12_key{0, 0x86}, home_key{0, 0x47},
    up_key{0, 0x48}, page_up_key{0, 0x49}, left_key{0, 0x4B}, right_key{0, 0x4D}, end_key{0, 0x4F},
    down_key{0, 0x50}, page_down_key{0, 0x51}, insert_key{0, 0x52}, del_key{0, 0x53},
    unknown_key{0, 0xFF}, esc_key{27, 0x01}, enter_key{13, 0x1C};

TEST(KeyDecoder, UnderstandsTheSequencesTerminalsSend) {
    // Several spellings lead to one key: Home arrives as ESC [ H, ESC O H, ESC [ 1 ~ and ESC [ 7
    // ~. A modifier changes the result as a whole, so ESC [ 1 ; 5 D is unknown_key and not Left,
    // and ESC ESC [ A is one unknown key rather than ESC followed by Up. In the Linux console's
    // forms the second '[' must not end the sequence, or the letter after it would come out as
    // typed.
    const SequenceCase cases[] = {
        // xterm, and GNOME Terminal, Konsole, tmux alike
        {"\033OP", {f1_key}},
        {"\033OQ", {f2_key}},
        {"\033OR", {f3_key}},
        {"\033OS", {f4_key}},
        {"\033[15~", {f5_key}},
        {"\033[17~", {f6_key}},
        {"\033[21~", {f10_key}},
        {"\033[23~", {f11_key}},
        {"\033[24~", {f12_key}},
        {"\033[A", {up_key}},
        {"\033[B", {down_key}},
        {"\033[C", {right_key}},
        {"\033[D", {left_key}},
        {"\033[H", {home_key}},
        {"\033[F", {end_key}},
        {"\033[2~", {insert_key}},
        {"\033[3~", {del_key}},
        {"\033[5~", {page_up_key}},
        {"\033[6~", {page_down_key}},
        {"\033[Z", {{0, 0x0F}}},
        // xterm's application cursor keys and keypad (SS3)
        {"\033OA", {up_key}},
        {"\033OD", {left_key}},
        {"\033OH", {home_key}},
        {"\033OF", {end_key}},
        {"\033OM", {enter_key}},
        {"\033Op", {{'0', 0x0B}}},
        {"\033Oq", {{'1', 0x02}}},
        {"\033Oy", {{'9', 0x0A}}},
        {"\033Ok", {{'+', 0x0D}}},
        {"\033Om", {{'-', 0x0C}}},
        {"\033Oj", {{'*', 0x09}}},
        {"\033Oo", {{'/', 0x35}}},
        {"\033On", {{'.', 0x34}}},
        // VT220, PuTTY, the Linux console
        {"\033[11~", {f1_key}},
        {"\033[12~", {f2_key}},
        {"\033[13~", {f3_key}},
        {"\033[14~", {f4_key}},
        {"\033[1~", {home_key}},
        {"\033[4~", {end_key}},
        // the Linux console's own F1 to F5
        {"\033[[A", {f1_key}},
        {"\033[[B", {f2_key}},
        {"\033[[C", {f3_key}},
        {"\033[[D", {f4_key}},
        {"\033[[E", {f5_key}},
        // rxvt
        {"\033[7~", {home_key}},
        {"\033[8~", {end_key}},
        // held with Shift, Ctrl or Alt: one key that no handler acts on
        {"\033[1;2P", {unknown_key}},
        {"\033[1;5R", {unknown_key}},
        {"\033[15;5~", {unknown_key}},
        {"\033[21;2~", {unknown_key}},
        {"\033[1;5D", {unknown_key}},
        {"\033[1;3A", {unknown_key}},
        {"\033O5P", {unknown_key}},
        {"\033O1;2S", {unknown_key}},
        {"\033[11^", {unknown_key}},
        {"\033[21$", {unknown_key}},
        {"\033[7@", {unknown_key}},
        {"\033[a", {unknown_key}},
        {"\033Od", {unknown_key}},
        {"\033\033[A", {unknown_key}},
        {"\033\033OP", {unknown_key}},
        {"\033\033[21~", {unknown_key}},
        // keys after one another, and what is typed after them
        {"\033OP\033[21~x", {f1_key, f10_key, {'x', 0x2D}}},
        {"\033[[E\033[13~", {f5_key, f3_key}},
    };
    for (const SequenceCase& c : cases) {
        // PrintToString escapes the control bytes, so a failure message shows the sequence instead
        // of sending it to the terminal.
        EXPECT_EQ(decode_bytes(c.bytes), c.keys) << ::testing::PrintToString(std::string(c.bytes));
    }
}

// Whatever a terminal sends that the table does not know is swallowed whole: one extended
// key, never characters for the device or a prompt.
TEST(KeyDecoder, SwallowsUnknownSequencesWhole) {
    // The rows differ in shape: numbers that stand for no key, the markers '?' and '<', a
    // parameter list long enough to show that length does not end the swallowing, and parameters
    // after ESC O. ESC [ E belongs here although ESC [ [ E is F5.
    const char* unknown[] = {
        "\033[99~",
        "\033[200~",
        "\033[?1;2c",
        "\033[[Z",
        "\033OE",
        "\033[E",
        "\033[G",
        "\033[0n",
        "\033[<0;5;9M",
        "\033[9;9;9;9;9;9;9;9;9;9;9;9~",
        "\033[12;34;56;78x",
        "\033O;;;Z",
    };
    for (const char* bytes : unknown) {
        EXPECT_EQ(decode_bytes(bytes), std::vector<BiosKey>{unknown_key})
            << ::testing::PrintToString(std::string(bytes));
        // The extra 'a' proves where the sequence ended: a decoder that stopped too early would
        // give keys before it, and one still swallowing would lose it.
        EXPECT_EQ(decode_bytes(std::string(bytes) + "a"),
                  (std::vector<BiosKey>{unknown_key, {'a', 0x1E}}))
            << ::testing::PrintToString(std::string(bytes));
    }
}

// A person, not a terminal, pauses: what was held when nothing more came within the
// pairing time, and a sequence broken off by a control character.
TEST(KeyDecoder, ReleasesWhatIsHeldWhenNothingMoreComes) {
    // The result depends on how far the sequence got. ESC [ alone may have been typed, so it comes
    // out as two keys, and ESC O alone is Alt+O. Once a parameter has come, as in ESC [ 15, the
    // whole is one unknown key. A control character that breaks a sequence off is not lost: 0x01
    // follows as Ctrl-A, and an ESC starts the next sequence.
    const SequenceCase cases[] = {
        {"\033[", {esc_key, {'[', 0x1A}}},
        {"\033O", {{0, 0x18}}},
        {"\033\033", {esc_key, esc_key}},
        {"\033\033[", {esc_key, esc_key, {'[', 0x1A}}},
        {"\033[15", {unknown_key}},
        {"\033[1;", {unknown_key}},
        {"\033[1\x01", {unknown_key, {1, 0x1E}}},
        {"\033[1\033[A", {unknown_key, up_key}},
    };
    for (const SequenceCase& c : cases) {
        EXPECT_EQ(decode_bytes(c.bytes), c.keys) << ::testing::PrintToString(std::string(c.bytes));
    }
    // The bytes of a sequence keep it going while each comes within the pairing time.
    EXPECT_EQ(decode({typed(27, 0), typed('[', 20000), typed('2', 40000), typed('1', 60000),
                      typed('~', 80000)},
                     later),
              std::vector<BiosKey>{f10_key});
    // The limit runs from the latest byte: '2' comes exactly the pairing time after '[', which is
    // too late, so the held bytes go out as keys and '2' is plain.
    EXPECT_EQ(decode({typed(27, 0), typed('[', 1000), typed('2', 1000 + escape_pairing_us)}, later),
              (std::vector<BiosKey>{esc_key, {'[', 0x1A}, {'2', 0x03}}));
}

// The curses codes that tmux and xterm deliver, all the way to the BIOS pair.
TEST(KeyDecoder, MapsCursesKeysToScanCodes) {
    struct CursesCase {
        int code;
        BiosKey key;
    };
    // KEY_MAX + 1 lies beyond the codes curses defines itself and must still give an extended key.
    const CursesCase cases[] = {
        {KEY_F(1), {0, 0x3B}},
        {KEY_F(2), {0, 0x3C}},
        {KEY_F(3), {0, 0x3D}},
        {KEY_F(4), {0, 0x3E}},
        {KEY_F(5), {0, 0x3F}},
        {KEY_F(6), {0, 0x40}},
        {KEY_F(7), {0, 0x41}},
        {KEY_F(8), {0, 0x42}},
        {KEY_F(9), {0, 0x43}},
        {KEY_F(10), {0, 0x44}},
        {KEY_F(11), {0, 0x85}},
        {KEY_F(12), {0, 0x86}},
        {KEY_HOME, {0, 0x47}},
        {KEY_UP, {0, 0x48}},
        {KEY_PPAGE, {0, 0x49}},
        {KEY_LEFT, {0, 0x4B}},
        {KEY_RIGHT, {0, 0x4D}},
        {KEY_END, {0, 0x4F}},
        {KEY_DOWN, {0, 0x50}},
        {KEY_NPAGE, {0, 0x51}},
        {KEY_IC, {0, 0x52}},
        {KEY_DC, {0, 0x53}},
        {KEY_BACKSPACE, {8, 0x0E}},
        {KEY_ENTER, {13, 0x1C}},
        {KEY_BTAB, {0, 0x0F}},
        // Shift+F1, Shift+Left, the keypad's centre: extended keys no handler acts on.
        {KEY_F(13), {0, 0xFF}},
        {KEY_SLEFT, {0, 0xFF}},
        {KEY_B2, {0, 0xFF}},
        {KEY_MAX + 1, {0, 0xFF}},
    };
    for (const CursesCase& c : cases) {
        NamedKey named;
        // Stops the test on failure, since named has no initial value and is used next.
        ASSERT_TRUE(named_key_for_curses(c.code, named)) << c.code;
        EXPECT_EQ(decode({pressed(named)}, later), std::vector<BiosKey>{c.key}) << c.code;
    }
    NamedKey unused;
    // curses delivers mouse and resize events through the same call as keys, so the mapping must
    // turn them down rather than report an unknown key.
    EXPECT_FALSE(named_key_for_curses(KEY_MOUSE, unused));
    EXPECT_FALSE(named_key_for_curses(KEY_RESIZE, unused));
}

}  // namespace
}  // namespace peltra
