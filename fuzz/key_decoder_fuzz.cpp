// Random terminal input through the key decoder, as the terminal host feeds it: characters
// (any code point, escape sequences among them), named keys, the passing of time, and keys
// taken in between. Every key
// that comes out must be one the BIOS could give; no key may be invented; and a held ESC
// must come out once its pairing time has passed, so the Esc key is never lost.
//
// Each step is four bytes: kind (low two bits) and a time step in milliseconds (the rest),
// then a 21-bit value, low byte first.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "platform/keys/key_decoder.h"
#include "platform/keys/keyboard.h"

namespace {

using peltra::BiosKey;

constexpr int named_key_count = static_cast<int>(peltra::NamedKey::other) + 1;

void fail(const char* what, const BiosKey& key) {
    std::fprintf(stderr, "key decoder fuzz: %s (character %u, scan code %u)\n", what, key.character,
                 key.scan_code);
    std::abort();
}

// An ordinary key carries its own character's scan code; an extended one has a scan code.
void check(const BiosKey& key) {
    if (key.character != 0 && key.scan_code != peltra::scan_code_for_character(key.character))
        fail("an ordinary key with a scan code of another key", key);
    if (key.character == 0 && key.scan_code == 0) fail("an extended key without a scan code", key);
}

size_t drain(peltra::KeyDecoder& decoder) {
    size_t count = 0;
    BiosKey key;
    while (decoder.take(key)) {
        check(key);
        ++count;
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    peltra::KeyDecoder decoder;
    uint64_t now_us = 0;
    size_t fed = 0, taken = 0;
    for (size_t i = 0; i + 4 <= size; i += 4) {
        now_us += static_cast<uint64_t>(data[i] >> 2) * 1000;
        uint32_t value = data[i + 1] | data[i + 2] << 8 | (data[i + 3] & 0x1F) << 16;
        switch (data[i] & 3) {
            case 0:
                decoder.feed_character(value, now_us);
                ++fed;
                break;
            case 1:
                decoder.feed_named_key(static_cast<peltra::NamedKey>(value % named_key_count),
                                       now_us);
                ++fed;
                break;
            case 2:
                decoder.release_due(now_us);
                break;
            default:
                BiosKey key;
                if (decoder.take(key)) {
                    check(key);
                    ++taken;
                }
        }
    }
    uint64_t deadline = 0;
    if (decoder.escape_deadline(deadline) && deadline > now_us + peltra::escape_pairing_us)
        fail("an ESC or a sequence held longer than its pairing time", {27, 1});
    decoder.release_due(now_us + peltra::escape_pairing_us);
    if (decoder.escape_deadline(deadline))
        fail("an ESC or a sequence still held after its time", {27, 1});
    taken += drain(decoder);
    if (taken > fed) fail("more keys than the terminal delivered", {0, 0});
    return 0;
}
