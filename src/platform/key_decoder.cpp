/*
 * Each feed turns its input into keys at the back of ready_, and take() hands them out from the
 * front. At most one ESC waits outside the queue. Every feed first settles that ESC, as half of an
 * Alt pair or as Esc itself, so keys leave in the order they were typed.
 */
#include "platform/key_decoder.h"

#include <iterator>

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

// The scan codes of the named keys from f1 to del, in the order NamedKey lists them.
constexpr uint8_t extended_scan_codes[] = {
    scan::f1,   scan::f2,        scan::f3,      scan::f4,   scan::f5,    scan::f6,
    scan::f7,   scan::f8,        scan::f9,      scan::f10,  scan::f11,   scan::f12,
    scan::home, scan::up,        scan::page_up, scan::left, scan::right, scan::end,
    scan::down, scan::page_down, scan::insert,  scan::del};
// Catches a name added without its scan code, but not two entries in the wrong order.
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
            // Only f1 to del, values 0 to 21, may get here: the four names after del lie past the
            // table's end and need their own cases.
            return extended_key(extended_scan_codes[static_cast<size_t>(key)]);
    }
}

// ASCII only, which lets feed_character narrow a match to one byte for alt_scan_code.
bool letter_or_digit(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

}  // namespace

void KeyDecoder::feed_character(char32_t character, uint64_t now_us) {
    // Must come before the pairing test: an ESC already 30000 us old goes out as Esc, and the
    // letter after it stays a plain letter.
    release_due(now_us);
    if (escape_held_ && letter_or_digit(character)) {
        escape_held_ = false;
        ready_.push_back(extended_key(alt_scan_code(static_cast<uint8_t>(character))));
        return;
    }
    // No Alt pair was made, so the held ESC is queued ahead of this character. After ESC ESC the
    // first goes out and the second is held.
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
    // Many terminals send 127 for the Backspace key, hence the change to 8.
    push_character(character == delete_character ? backspace : static_cast<uint8_t>(character));
}

void KeyDecoder::feed_named_key(NamedKey key, uint64_t now_us) {
    release_due(now_us);
    release_escape();
    ready_.push_back(bios_key_for(key));
}

void KeyDecoder::release_due(uint64_t now_us) {
    // Times must not run backwards: the subtraction is unsigned, so an earlier now_us wraps to a
    // huge age and releases the ESC at once.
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
