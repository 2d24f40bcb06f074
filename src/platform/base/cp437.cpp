/*
 * Converts text between CP437 and UTF-8 and makes outside text printable, using one table indexed
 * by the CP437 byte. UTF-8 input goes through decode_utf8, which moves the position on by at least
 * one byte whether or not it succeeds, so the loops over it end on malformed text too. The CP437
 * side reads the table directly in one direction and searches its upper half in the other.
 */
#include "platform/base/cp437.h"

#include <array>
#include <cstdio>

namespace peltra {

namespace {

// clang-format off
constexpr std::array<char32_t, 256> glyphs = {
    U' ',    U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};
// clang-format on

constexpr char unknown = '?';

// Decodes one UTF-8 sequence from text at position and moves past it; false for a byte that
// does not start a well-formed sequence (position then moves past that byte only).
bool decode_utf8(std::string_view text, size_t& position, char32_t& code_point) {
    // The position must lie inside the text: the lead byte is read before any length check, and
    // the callers' loop conditions see to that.
    auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    uint8_t lead = byte(position);
    // The lead byte's high bits give the length. A continuation byte (0x80-0xBF) or a lead of 0xF8
    // and above gets 0, which marks it as malformed.
    size_t length = lead < 0x80           ? 1
                    : (lead >> 5) == 0x6  ? 2
                    : (lead >> 4) == 0xE  ? 3
                    : (lead >> 3) == 0x1E ? 4
                                          : 0;
    // The mask strips the length bits from the lead: 0x1F for two bytes, 0x0F for three, 0x07 for
    // four. For C3 A9 the lead leaves 3, and the loop makes 3 << 6 | 0x29 = 0xE9, 'é'.
    char32_t value = length == 1 ? lead : lead & (0x7F >> length);
    // A sequence cut off by the end of the text fails here, which also keeps the loop from reading
    // past the end.
    bool formed = length != 0 && position + length <= text.size();
    for (size_t i = 1; formed && i < length; ++i) {
        formed = (byte(position + i) & 0xC0) == 0x80;
        value = value << 6 | (byte(position + i) & 0x3F);
    }
    // The smallest value that needs each length, indexed by length. It rejects overlong forms: C0
    // 80 decodes to 0, below 0x80. Surrogates and values above 0x10FFFF are refused as well.
    constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    formed = formed && value >= smallest[length] && value <= 0x10FFFF &&
             (value < 0xD800 || value > 0xDFFF);
    // After a malformed sequence only the first byte is passed, so the next one gets its own
    // chance as a lead: E2 82 41 gives two failures and then 'A'.
    position += formed ? length : 1;
    code_point = value;
    return formed;
}

char screen_byte(char32_t code_point) {
    if (code_point >= 0x20 && code_point < 0x7F) return static_cast<char>(code_point);
    // Control characters and DEL come here too; they are below 0x80, so the lookup gives 0 and
    // they become '?'.
    uint8_t byte = cp437_byte_for(code_point);
    return byte != 0 ? static_cast<char>(byte) : unknown;
}

// Writes at most three bytes, which is enough because every glyph in the table lies below 0x10000.
// U+2588, the full block, becomes E2 96 88.
void append_utf8(std::string& text, char32_t code_point) {
    if (code_point < 0x80) {
        text += static_cast<char>(code_point);
    } else if (code_point < 0x800) {
        text += static_cast<char>(0xC0 | code_point >> 6);
        text += static_cast<char>(0x80 | (code_point & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | code_point >> 12);
        text += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code_point & 0x3F));
    }
}

void append_escaped(std::string& text, std::string_view bytes) {
    for (char c : bytes) {
        char escaped[8];
        // Without the cast, a byte from 0x80 up would be sign-extended where char is signed and
        // print as more than two digits.
        std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<uint8_t>(c));
        text += escaped;
    }
}

}  // namespace

char32_t cp437_glyph(uint8_t byte) {
    return glyphs[byte];
}

uint8_t cp437_byte_for(char32_t character) {
    if (character < 0x80) return 0;
    // The counter is an int because a uint8_t would wrap from 0xFF to 0 and the loop would not
    // end.
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        if (glyphs[byte] == character) return static_cast<uint8_t>(byte);
    }
    return 0;
}

bool is_utf8(std::string_view text) {
    size_t position = 0;
    char32_t code_point;
    while (position < text.size()) {
        // Stops at the first malformed sequence; empty text never enters the loop and counts as
        // UTF-8.
        if (!decode_utf8(text, position, code_point)) return false;
    }
    return true;
}

std::string cp437_from_utf8(std::string_view text) {
    std::string shown;
    size_t position = 0;
    while (position < text.size()) {
        char32_t code_point = 0;
        shown += decode_utf8(text, position, code_point) ? screen_byte(code_point) : unknown;
    }
    return shown;
}

std::string visible_text(std::string_view text) {
    std::string shown;
    size_t position = 0;
    while (position < text.size()) {
        size_t start = position;
        char32_t code_point = 0;
        bool formed = decode_utf8(text, position, code_point);
        // The whole character when it was well formed, otherwise the single byte passed over. A C1
        // control is therefore escaped as both its bytes: U+009B gives "\xC2\x9B".
        std::string_view sequence = text.substr(start, position - start);
        bool control = code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F);
        if (formed && !control) {
            shown += sequence;
        } else {
            append_escaped(shown, sequence);
        }
    }
    return shown;
}

std::string utf8_from_cp437(std::string_view text) {
    std::string converted;
    for (char c : text) {
        uint8_t byte = static_cast<uint8_t>(c);
        // Bytes below 0x80 bypass the table, which holds pictures for the control codes: a line
        // feed stays 0x0A instead of becoming '◙'. Byte 0x82 becomes 'é', written as C3 A9.
        append_utf8(converted, byte < 0x80 ? byte : cp437_glyph(byte));
    }
    return converted;
}

}  // namespace peltra
