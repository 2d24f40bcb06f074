#include "platform/key_decoder.h"

#include "platform/cp437.h"
#include "platform/keyboard.h"

namespace peltra {

namespace {

constexpr uint8_t escape = 27;
constexpr uint8_t backspace = 8;
constexpr uint8_t enter = 13;
constexpr uint8_t delete_character = 127;
constexpr uint8_t back_tab_scan = 0x0F;
constexpr uint8_t ctrl_at_scan = 0x03;

BiosKey bios_key_for(NamedKey key) {
    switch (key) {
        case NamedKey::f1:
            return extended_key(scan::f1);
        case NamedKey::f2:
            return extended_key(scan::f2);
        case NamedKey::f3:
            return extended_key(scan::f3);
        case NamedKey::f4:
            return extended_key(scan::f4);
        case NamedKey::f5:
            return extended_key(scan::f5);
        case NamedKey::f6:
            return extended_key(scan::f6);
        case NamedKey::f7:
            return extended_key(scan::f7);
        case NamedKey::f8:
            return extended_key(scan::f8);
        case NamedKey::f9:
            return extended_key(scan::f9);
        case NamedKey::f10:
            return extended_key(scan::f10);
        case NamedKey::f11:
            return extended_key(scan::f11);
        case NamedKey::f12:
            return extended_key(scan::f12);
        case NamedKey::home:
            return extended_key(scan::home);
        case NamedKey::up:
            return extended_key(scan::up);
        case NamedKey::page_up:
            return extended_key(scan::page_up);
        case NamedKey::left:
            return extended_key(scan::left);
        case NamedKey::right:
            return extended_key(scan::right);
        case NamedKey::end:
            return extended_key(scan::end);
        case NamedKey::down:
            return extended_key(scan::down);
        case NamedKey::page_down:
            return extended_key(scan::page_down);
        case NamedKey::insert:
            return extended_key(scan::insert);
        case NamedKey::del:
            return extended_key(scan::del);
        case NamedKey::backspace:
            return ordinary_key(backspace);
        case NamedKey::enter:
            return ordinary_key(enter);
        case NamedKey::back_tab:
            return extended_key(back_tab_scan);
        case NamedKey::other:
            return extended_key(scan::unknown);
    }
    return {};
}

bool letter_or_digit(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

void KeyDecoder::feed_character(char32_t character, uint64_t now_us) {
    release_due(now_us);
    if (escape_held_ && letter_or_digit(character)) {
        escape_held_ = false;
        ready_.push_back(extended_key(alt_scan_code(static_cast<uint8_t>(character))));
        return;
    }
    release_escape();
    if (character == escape) {
        escape_held_ = true;
        escape_at_us_ = now_us;
        return;
    }
    if (character >= 0x80) {
        uint8_t byte = cp437_byte_for(character);
        if (byte != 0) push_character(byte);
        return;
    }
    push_character(character == delete_character ? backspace : static_cast<uint8_t>(character));
}

void KeyDecoder::feed_named_key(NamedKey key, uint64_t now_us) {
    release_due(now_us);
    release_escape();
    ready_.push_back(bios_key_for(key));
}

void KeyDecoder::release_due(uint64_t now_us) {
    if (escape_held_ && now_us - escape_at_us_ >= escape_pairing_us) release_escape();
}

bool KeyDecoder::escape_deadline(uint64_t& deadline_us) const {
    if (!escape_held_) return false;
    deadline_us = escape_at_us_ + escape_pairing_us;
    return true;
}

bool KeyDecoder::take(BiosKey& key) {
    if (ready_.empty()) return false;
    key = ready_.front();
    ready_.pop_front();
    return true;
}

void KeyDecoder::release_escape() {
    if (!escape_held_) return;
    escape_held_ = false;
    push_character(escape);
}

// Ctrl+@ gives character 0 on the PC, which the BIOS reports with the scan code of the 2 key.
void KeyDecoder::push_character(uint8_t character) {
    ready_.push_back(character == 0 ? extended_key(ctrl_at_scan) : ordinary_key(character));
}

}  // namespace peltra
