#include "platform/keys/key_sequences.h"

namespace peltra {

namespace {

// ESC [ n ~ (xterm, VT220, PuTTY, the Linux console, rxvt): the key numbered n.
struct NumberedKey {
    int number;
    NamedKey key;
};

constexpr NumberedKey numbered_keys[] = {
    {1, NamedKey::home},    {2, NamedKey::insert},    {3, NamedKey::del},  {4, NamedKey::end},
    {5, NamedKey::page_up}, {6, NamedKey::page_down}, {7, NamedKey::home}, {8, NamedKey::end},
    {11, NamedKey::f1},     {12, NamedKey::f2},       {13, NamedKey::f3},  {14, NamedKey::f4},
    {15, NamedKey::f5},     {17, NamedKey::f6},       {18, NamedKey::f7},  {19, NamedKey::f8},
    {20, NamedKey::f9},     {21, NamedKey::f10},      {23, NamedKey::f11}, {24, NamedKey::f12},
};

// ESC [ x and ESC O x: the key with the final byte x.
struct LetteredKey {
    char final;
    NamedKey key;
};

constexpr LetteredKey lettered_keys[] = {
    {'A', NamedKey::up},   {'B', NamedKey::down}, {'C', NamedKey::right},    {'D', NamedKey::left},
    {'H', NamedKey::home}, {'F', NamedKey::end},  {'P', NamedKey::f1},       {'Q', NamedKey::f2},
    {'R', NamedKey::f3},   {'S', NamedKey::f4},   {'Z', NamedKey::back_tab},
};

// ESC O x from the keypad in application mode: the character its key carries.
constexpr std::string_view keypad_finals = "jklmnopqrstuvwxyX";
constexpr std::string_view keypad_characters = "*+,-./0123456789=";

// The Linux console's ESC [ [ A .. E.
constexpr std::string_view console_finals = "ABCDE";
constexpr NamedKey console_keys[] = {NamedKey::f1, NamedKey::f2, NamedKey::f3, NamedKey::f4,
                                     NamedKey::f5};

// rxvt's finals for a numbered key held with Shift ('$'), Ctrl ('^') or both ('@').
constexpr std::string_view modified_numbered_finals = "$^@";

constexpr bool is_final(char c) {
    return (c >= 0x40 && c <= 0x7E) || c == '$';
}

// The numbers of a parameter list "n;m": the first (1 when empty) and the modifier (1,
// none, when absent). False when the list holds anything but digits and one ';'.
bool read_parameters(std::string_view text, int& number, int& modifier) {
    int values[2] = {0, 0};
    int index = 0;
    bool digits[2] = {false, false};
    for (char c : text) {
        if (c == ';' && index == 0) {
            index = 1;
        } else if (c >= '0' && c <= '9' && values[index] < 1000) {
            values[index] = values[index] * 10 + (c - '0');
            digits[index] = true;
        } else {
            return false;
        }
    }
    number = digits[0] ? values[0] : 1;
    modifier = digits[1] ? values[1] : 1;
    return true;
}

SequenceKey named(NamedKey key, int modifier = 1) {
    SequenceKey result;
    result.key = modifier == 1 ? key : NamedKey::other;
    return result;
}

SequenceKey numbered(int number, int modifier) {
    for (const NumberedKey& entry : numbered_keys) {
        if (entry.number == number) return named(entry.key, modifier);
    }
    return {};
}

SequenceKey lettered(char final, int modifier) {
    for (const LetteredKey& entry : lettered_keys) {
        if (entry.final == final) return named(entry.key, modifier);
    }
    return {};
}

SequenceKey control_sequence(std::string_view body) {
    if (body.size() == 3 && body[1] == '[') {
        size_t at = console_finals.find(body[2]);
        return at == std::string_view::npos ? SequenceKey{} : named(console_keys[at]);
    }
    char final = body.back();
    int number, modifier;
    if (!read_parameters(body.substr(1, body.size() - 2), number, modifier)) return {};
    if (final == '~') return numbered(number, modifier);
    if (modified_numbered_finals.find(final) != std::string_view::npos) return numbered(number, 2);
    // ESC [ A has no number; ESC [ 1;5A carries 1 and its modifier.
    return number == 1 ? lettered(final, modifier) : SequenceKey{};
}

SequenceKey single_shift(std::string_view body) {
    char final = body.back();
    int number, modifier;
    if (!read_parameters(body.substr(1, body.size() - 2), number, modifier)) return {};
    // Older xterms put the modifier alone: ESC O 5 P.
    if (modifier == 1 && number != 1) modifier = number;
    size_t at = keypad_finals.find(final);
    if (at != std::string_view::npos && modifier == 1) {
        SequenceKey typed;
        typed.typed = true;
        typed.character = static_cast<uint8_t>(keypad_characters[at]);
        return typed;
    }
    if (final == 'M') return named(NamedKey::enter, modifier);
    return lettered(final, modifier);
}

}  // namespace

bool sequence_complete(std::string_view body) {
    if (body.size() < 2) return false;
    if (body[0] == '[' && body[1] == '[') return body.size() == 3;
    return is_final(body.back());
}

SequenceKey key_for_sequence(std::string_view body) {
    if (!sequence_complete(body)) return {};
    if (body[0] == '[') return control_sequence(body);
    if (body[0] == 'O') return single_shift(body);
    return {};
}

}  // namespace peltra
