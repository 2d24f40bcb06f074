#include "platform/keys/key_decoder.h"

#include <iterator>

#include "platform/base/cp437.h"
#include "platform/keys/key_sequences.h"
#include "platform/keys/keyboard.h"

namespace peltra {

namespace {

constexpr uint8_t escape = 27;
constexpr uint8_t backspace = 8;
constexpr uint8_t enter = 13;
constexpr uint8_t delete_character = 127;
constexpr uint8_t back_tab_scan = 0x0F;
constexpr uint8_t ctrl_at_scan = 0x03;

// The scan codes of the named keys from f1 to del, in the order NamedKey lists them.
constexpr uint8_t extended_scan_codes[] = {
    scan::f1,   scan::f2,        scan::f3,      scan::f4,   scan::f5,    scan::f6,
    scan::f7,   scan::f8,        scan::f9,      scan::f10,  scan::f11,   scan::f12,
    scan::home, scan::up,        scan::page_up, scan::left, scan::right, scan::end,
    scan::down, scan::page_down, scan::insert,  scan::del};
static_assert(std::size(extended_scan_codes) == static_cast<size_t>(NamedKey::del) + 1);

BiosKey bios_key_for(NamedKey key) {
    switch (key) {
        case NamedKey::backspace:
            return ordinary_key(backspace);
        case NamedKey::enter:
            return ordinary_key(enter);
        case NamedKey::back_tab:
            return extended_key(back_tab_scan);
        case NamedKey::other:
            return extended_key(scan::unknown);
        default:
            return extended_key(extended_scan_codes[static_cast<size_t>(key)]);
    }
}

bool letter_or_digit(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

void KeyDecoder::feed_character(char32_t character, uint64_t now_us) {
    release_due(now_us);
    if (held_ == Held::sequence && continue_sequence(character, now_us)) return;
    if (held_ != Held::nothing && continue_escape(character, now_us)) return;
    release_held();
    if (character == escape) {
        hold(Held::escape, now_us);
    } else if (character >= 0x80) {
        uint8_t byte = cp437_byte_for(character);
        if (byte != 0) push_character(byte);
    } else {
        push_character(character == delete_character ? backspace : static_cast<uint8_t>(character));
    }
}

// The character after one or two held ESCs: true when it was taken with them (a sequence
// begun, Alt+letter, a second ESC).
bool KeyDecoder::continue_escape(char32_t character, uint64_t now_us) {
    if (character == '[' || character == 'O') {
        alt_held_ = held_ == Held::two_escapes;
        sequence_[0] = static_cast<char>(character);
        sequence_length_ = 1;
        sequence_too_long_ = false;
        hold(Held::sequence, now_us);
        return true;
    }
    if (held_ == Held::two_escapes) {
        push_character(escape);
        held_ = Held::escape;
    }
    if (character == escape) {
        hold(Held::two_escapes, now_us);
        return true;
    }
    if (!letter_or_digit(character)) return false;
    held_ = Held::nothing;
    ready_.push_back(extended_key(alt_scan_code(static_cast<uint8_t>(character))));
    return true;
}

// A byte of a sequence begun: true when taken. Anything but a printable ASCII byte breaks
// the sequence off, which then counts as an unknown key.
bool KeyDecoder::continue_sequence(char32_t character, uint64_t now_us) {
    if (character < 0x20 || character > 0x7E) {
        held_ = Held::nothing;
        push_named(NamedKey::other);
        return false;
    }
    if (sequence_length_ < longest_sequence) {
        sequence_[sequence_length_++] = static_cast<char>(character);
    } else {
        sequence_too_long_ = true;
        sequence_[longest_sequence - 1] = static_cast<char>(character);
    }
    held_at_us_ = now_us;
    if (sequence_complete(std::string_view(sequence_, sequence_length_))) finish_sequence();
    return true;
}

void KeyDecoder::finish_sequence() {
    held_ = Held::nothing;
    SequenceKey meaning = key_for_sequence(std::string_view(sequence_, sequence_length_));
    if (sequence_too_long_ || alt_held_) {
        push_named(NamedKey::other);
    } else if (meaning.typed) {
        push_character(meaning.character);
    } else {
        push_named(meaning.key);
    }
}

void KeyDecoder::feed_named_key(NamedKey key, uint64_t now_us) {
    release_due(now_us);
    release_held();
    push_named(key);
}

void KeyDecoder::release_due(uint64_t now_us) {
    if (held_ != Held::nothing && now_us - held_at_us_ >= escape_pairing_us) release_held();
}

bool KeyDecoder::escape_deadline(uint64_t& deadline_us) const {
    if (held_ == Held::nothing) return false;
    deadline_us = held_at_us_ + escape_pairing_us;
    return true;
}

bool KeyDecoder::take(BiosKey& key) {
    if (ready_.empty()) return false;
    key = ready_.front();
    ready_.pop_front();
    return true;
}

void KeyDecoder::hold(Held held, uint64_t now_us) {
    held_ = held;
    held_at_us_ = now_us;
}

// What is held back when nothing more comes: the keys a person typed, or, for a sequence
// cut short, the unknown key.
void KeyDecoder::release_held() {
    Held held = held_;
    held_ = Held::nothing;
    if (held == Held::nothing) return;
    if (held == Held::two_escapes || (held == Held::sequence && alt_held_)) push_character(escape);
    if (held != Held::sequence) {
        push_character(escape);
    } else if (sequence_length_ > 1) {
        push_named(NamedKey::other);
    } else if (sequence_[0] == 'O') {
        ready_.push_back(extended_key(alt_scan_code('O')));
    } else {
        push_character(escape);
        push_character('[');
    }
}

// Ctrl+@ gives character 0 on the PC, which the BIOS reports with the scan code of the 2 key.
void KeyDecoder::push_character(uint8_t character) {
    ready_.push_back(character == 0 ? extended_key(ctrl_at_scan) : ordinary_key(character));
}

void KeyDecoder::push_named(NamedKey key) {
    ready_.push_back(bios_key_for(key));
}

}  // namespace peltra
