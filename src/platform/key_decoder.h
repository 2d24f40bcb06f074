// Turns what the terminal delivers (characters and named keys, each with the moment it
// arrived) into the (character, scan code) pairs the PC BIOS would give.
//
// A terminal sends Alt+x as ESC followed by x, and the Esc key as a lone ESC. The two are
// told apart by time: an ESC is held back, and a letter or digit arriving within
// escape_pairing_us makes it Alt+letter; once that time has passed with nothing, the ESC
// is the Esc key. The decoder never reads a clock: the caller passes the time of each
// input and calls release_due() so a held ESC comes out when its time is up.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/host.h"

namespace peltra {

constexpr uint64_t escape_pairing_us = 30000;

// Keys the terminal reports by name rather than as a character. The decoder looks up the
// scan codes of f1 to del by their place in this list.
enum class NamedKey {
    f1,
    f2,
    f3,
    f4,
    f5,
    f6,
    f7,
    f8,
    f9,
    f10,
    f11,
    f12,
    home,
    up,
    page_up,
    left,
    right,
    end,
    down,
    page_down,
    insert,
    del,
    backspace,
    enter,
    back_tab,
    other  // a key with no name here: an extended key with scan::unknown
};

class KeyDecoder {
  public:
    // A character the terminal delivered: ASCII and control codes, or a Unicode character
    // typed on the keyboard (mapped to code page 437, dropped when it has no byte there).
    void feed_character(char32_t character, uint64_t now_us);
    void feed_named_key(NamedKey key, uint64_t now_us);

    // Lets a held ESC out as the Esc key when its pairing time has passed.
    void release_due(uint64_t now_us);
    // True and the moment a held ESC becomes due, when one is held.
    bool escape_deadline(uint64_t& deadline_us) const;

    // Takes the oldest decoded key; false when none is ready.
    bool take(BiosKey& key);
    bool has_keys() const { return !ready_.empty(); }

  private:
    void release_escape();
    void push_character(uint8_t character);

    std::deque<BiosKey> ready_;
    bool escape_held_ = false;
    uint64_t escape_at_us_ = 0;
};

}  // namespace peltra
