#include "platform/keys/keyboard.h"

#include <cstring>
#include <deque>

namespace peltra {

namespace {

std::deque<BiosKey> queued;
bool key_taken = false;
bool key_passed_over = false;  // the waiting key has already let one idle moment end early

// Takes the host's next key into the BIOS queue once the queue is empty. The host keeps
// its own queue of typed keys, so none is lost; taking one at a time lets a test host
// type each key only when the program looks for one.
void take_host_keys() {
    BiosKey key;
    if (queued.empty() && host().poll_key(key)) queued.push_back(key);
}

// Characters in the order of their scan codes, unshifted and shifted, from scan code 2 on.
constexpr const char* unshifted_row = "1234567890-=\b\tqwertyuiop[]\r\0asdfghjkl;'`\0\\zxcvbnm,./";
constexpr const char* shifted_row = "!@#$%^&*()_+\b\tQWERTYUIOP{}\r\0ASDFGHJKL:\"~\0|ZXCVBNM<>?";
constexpr size_t row_length = 52;

uint8_t scan_in_rows(uint8_t character) {
    for (size_t i = 0; i < row_length; ++i) {
        if (character != 0 && (unshifted_row[i] == character || shifted_row[i] == character)) {
            return static_cast<uint8_t>(i + 2);
        }
    }
    return 0;
}

}  // namespace

uint8_t scan_code_for_character(uint8_t character) {
    if (character == 27) return 0x01;
    if (character == ' ') return 0x39;
    if (character == 8 || character == 9 || character == 13) return scan_in_rows(character);
    if (character >= 1 && character <= 26)
        return scan_in_rows(static_cast<uint8_t>('a' + character - 1));
    if (character < 128) return scan_in_rows(character);
    return 0;
}

uint8_t alt_scan_code(uint8_t character) {
    if (character >= '1' && character <= '9') return static_cast<uint8_t>(0x78 + character - '1');
    if (character == '0') return 0x81;
    bool letter = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
    return letter ? scan_code_for_character(character) : 0;
}

BiosKey ordinary_key(uint8_t character) {
    return {character, scan_code_for_character(character)};
}

BiosKey extended_key(uint8_t scan_code) {
    return {0, scan_code};
}

BiosKey bios_wait_key() {
    take_host_keys();
    while (queued.empty()) {
        host().wait_for_input(nullptr, idle_wait_ms);
        take_host_keys();
    }
    BiosKey key = queued.front();
    queued.pop_front();
    key_taken = true;
    key_passed_over = false;
    return key;
}

// Answers at once. The transfers look for F10 between the bytes they send, when nothing
// is due from the device: a check that waited there for input would hold up every byte
// for the whole idle moment. Each loop that waits for a key also polls the port, and that
// poll is where an idle program blocks.
bool bios_key_waiting(BiosKey& key) {
    take_host_keys();
    if (queued.empty()) return false;
    key = queued.front();
    return true;
}

bool keyboard_lets_idle_block() {
    if (key_taken) {
        key_taken = false;
        return false;
    }
    if (queued.empty() && !host().keys_pending()) return true;
    if (key_passed_over) return true;
    key_passed_over = true;
    return false;
}

void reset_keyboard() {
    queued.clear();
    key_taken = false;
    key_passed_over = false;
}

}  // namespace peltra
