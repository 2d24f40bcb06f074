// Turns what the terminal delivers (characters and named keys, each with the moment it
// arrived) into the (character, scan code) pairs the PC BIOS would give.
//
// A terminal sends Alt+x as ESC followed by x, the Esc key as a lone ESC, and the keys that
// terminfo did not name (curses passes them on as characters) as ESC [ ... or ESC O ...
// sequences, all bytes at once. They are told apart by time: an ESC is held back; a letter
// or digit arriving within escape_pairing_us makes it Alt+letter; '[' or 'O' starts a
// sequence, which goes on while its bytes keep coming within that time and is looked up
// whole in the table of key_sequences.h when its final byte arrives. A sequence the table
// does not know is swallowed and comes out as one extended key no handler acts on, so it
// never reaches the device or a prompt as typed characters. Once the time has passed with
// nothing more, a lone ESC is the Esc key, ESC [ is Esc and '[', ESC O is Alt+O, and an
// unfinished sequence is the unknown key. An ESC before a sequence (ESC ESC [ A, Alt with
// the key on rxvt) makes it a key held with Alt.
//
// The decoder never reads a clock: the caller passes the time of each input and calls
// release_due() so a held ESC or sequence comes out when its time is up.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/base/host.h"
#include "platform/keys/named_key.h"

namespace peltra {

constexpr uint64_t escape_pairing_us = 30000;

class KeyDecoder {
  public:
    // A character the terminal delivered: ASCII and control codes, or a Unicode character
    // typed on the keyboard (mapped to code page 437, dropped when it has no byte there).
    void feed_character(char32_t character, uint64_t now_us);
    void feed_named_key(NamedKey key, uint64_t now_us);

    // Lets a held ESC or an unfinished sequence out when its pairing time has passed.
    void release_due(uint64_t now_us);
    // True and the moment a held ESC or sequence becomes due, when one is held.
    bool escape_deadline(uint64_t& deadline_us) const;

    // Takes the oldest decoded key; false when none is ready.
    bool take(BiosKey& key);
    size_t key_count() const { return ready_.size(); }

  private:
    // What the decoder holds back: nothing, an ESC, two ESCs, or a sequence begun.
    enum class Held { nothing, escape, two_escapes, sequence };

    bool continue_escape(char32_t character, uint64_t now_us);
    bool continue_sequence(char32_t character, uint64_t now_us);
    void finish_sequence();
    void release_held();
    void hold(Held held, uint64_t now_us);
    void push_character(uint8_t character);
    void push_named(NamedKey key);

    // Longer sequences are still swallowed whole, as unknown keys.
    static constexpr size_t longest_sequence = 16;

    std::deque<BiosKey> ready_;
    Held held_ = Held::nothing;
    bool alt_held_ = false;  // an ESC came before the sequence's own
    bool sequence_too_long_ = false;
    char sequence_[longest_sequence] = {};
    size_t sequence_length_ = 0;
    uint64_t held_at_us_ = 0;
};

}  // namespace peltra
