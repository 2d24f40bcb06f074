/*
 * Splits curses input by kind: characters go straight to the decoder, while key codes are first
 * turned into names by searching a table. A resize is reported to the caller, and other codes that
 * are no key are dropped.
 */
#include "platform/keys/curses_keys.h"

#include <curses.h>

namespace peltra {

namespace {

struct KeyName {
    int code;
    NamedKey key;
};

constexpr KeyName names[] = {
    {KEY_F(1), NamedKey::f1},
    {KEY_F(2), NamedKey::f2},
    {KEY_F(3), NamedKey::f3},
    {KEY_F(4), NamedKey::f4},
    {KEY_F(5), NamedKey::f5},
    {KEY_F(6), NamedKey::f6},
    {KEY_F(7), NamedKey::f7},
    {KEY_F(8), NamedKey::f8},
    {KEY_F(9), NamedKey::f9},
    {KEY_F(10), NamedKey::f10},
    {KEY_F(11), NamedKey::f11},
    {KEY_F(12), NamedKey::f12},
    {KEY_HOME, NamedKey::home},
    {KEY_UP, NamedKey::up},
    {KEY_PPAGE, NamedKey::page_up},
    {KEY_LEFT, NamedKey::left},
    {KEY_RIGHT, NamedKey::right},
    {KEY_END, NamedKey::end},
    {KEY_DOWN, NamedKey::down},
    {KEY_NPAGE, NamedKey::page_down},
    {KEY_IC, NamedKey::insert},
    {KEY_DC, NamedKey::del},
    {KEY_BACKSPACE, NamedKey::backspace},
    {KEY_ENTER, NamedKey::enter},
    {KEY_BTAB, NamedKey::back_tab},
};

}  // namespace

bool named_key_for_curses(int code, NamedKey& key) {
    for (const KeyName& name : names) {
        if (name.code == code) {
            key = name.key;
            return true;
        }
    }
    // Codes above KEY_MAX are keys too: ncurses numbers the terminal's extended keys
    // (Ctrl+Left as kLFT5 and the like) from there.
    if (code == KEY_MOUSE || code == KEY_RESIZE || code < KEY_MIN) return false;
    // KEY_F(13), for one, ends here: a key was pressed, though the table has no entry for it.
    key = NamedKey::other;
    return true;
}

bool feed_curses_input(KeyDecoder& decoder, int kind, wint_t input, uint64_t now_us) {
    // Characters and key codes overlap in value: U+0107 has the number ncurses gives
    // KEY_BACKSPACE, so only kind tells them apart.
    if (kind != KEY_CODE_YES) {
        decoder.feed_character(static_cast<char32_t>(input), now_us);
        return true;
    }
    // Caught before the lookup, which answers false for mouse events too.
    if (input == KEY_RESIZE) return false;
    NamedKey key;
    // A mouse event feeds nothing yet still returns true, because false is kept for a resize.
    if (named_key_for_curses(static_cast<int>(input), key)) decoder.feed_named_key(key, now_us);
    return true;
}

}  // namespace peltra
