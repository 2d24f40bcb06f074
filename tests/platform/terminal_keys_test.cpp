// The sequences real terminals send, read through curses set up for a given TERM on a
// pseudo-terminal, as the terminal host reads its keys: terminfo's names first, the built-in
// table for whatever curses passes on as characters. A key works whatever TERM says.
#include <curses.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/keys/curses_keys.h"
#include "platform/keys/key_decoder.h"
#include "support/decoded_keys.h"

namespace peltra {
namespace {

// The test plays the terminal: what it writes to the master side arrives at the slave side as
// typed input, which curses reads.
class CursesOnPty {
  public:
    // An early return leaves screen_ null, so ready() tells whether the setup succeeded. The
    // streams get duplicates of slave_, because fclose closes the descriptor under a stream and
    // slave_ itself is still polled and closed on its own.
    explicit CursesOnPty(const char* term) {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
        out_ = fdopen(dup(slave_), "w");
        in_ = fdopen(dup(slave_), "r");
        screen_ = newterm(term, out_, in_);
        if (screen_ == nullptr) return;
        set_term(screen_);
        raw();
        noecho();
        // With keypad on, curses turns the sequences terminfo lists for this TERM into key codes
        // and passes others on character by character.
        keypad(stdscr, TRUE);
        // get_wch then returns ERR once no input is left, which is what ends the loop in keys_for.
        nodelay(stdscr, TRUE);
    }
    ~CursesOnPty() {
        // The screen goes first, since endwin still writes to out_.
        if (screen_) {
            endwin();
            delscreen(screen_);
        }
        for (FILE* file : {out_, in_})
            if (file) fclose(file);
        for (int fd : {master_, slave_})
            if (fd >= 0) close(fd);
    }
    bool ready() const { return screen_ != nullptr; }

    // The keys that one press sending bytes gives the program.
    std::vector<BiosKey> keys_for(const std::string& bytes) {
        // A short write gives an empty list, which equals none of the expected keys, so the test
        // fails there.
        if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
            return {};
        // Without this wait, of at most a second, the first get_wch could find nothing yet and
        // return ERR.
        pollfd readable{slave_, POLLIN, 0};
        poll(&readable, 1, 1000);
        // A new decoder for each call keeps a half-finished sequence from joining the next one.
        KeyDecoder decoder;
        wint_t input;
        int kind;
        while ((kind = get_wch(&input)) != ERR)
            feed_curses_input(decoder, kind, input, 0);
        decoder.release_due(escape_pairing_us);
        return testing::take_decoded_keys(decoder);
    }

  private:
    int master_ = -1, slave_ = -1;
    FILE* out_ = nullptr;
    FILE* in_ = nullptr;
    SCREEN* screen_ = nullptr;
};

// The terminal name only labels a failure; it does not choose TERM.
struct TerminalKey {
    const char* terminal;
    const char* bytes;
    BiosKey key;
};

// Character first, then scan code: Enter is character 13 with scan code 0x1C, while function and
// cursor keys have character 0.
constexpr BiosKey f1{0, 0x3B}, f3{0, 0x3D}, f5{0, 0x3F}, f10{0, 0x44}, home{0, 0x47}, up{0, 0x48},
    page_up{0, 0x49}, end{0, 0x4F}, unknown{0, 0xFF}, enter{13, 0x1C};

const TerminalKey terminal_keys[] = {
    {"xterm", "\033OP", f1},           {"xterm", "\033OR", f3},
    {"xterm", "\033[15~", f5},         {"xterm", "\033[21~", f10},
    {"xterm", "\033OA", up},           {"xterm", "\033[A", up},
    {"xterm", "\033OH", home},         {"xterm", "\033[H", home},
    {"xterm", "\033[1;2P", unknown},   {"xterm", "\033[15;5~", unknown},
    {"xterm keypad", "\033OM", enter}, {"VT220, PuTTY", "\033[11~", f1},
    {"VT220, PuTTY", "\033[13~", f3},  {"VT220, PuTTY", "\033[1~", home},
    {"VT220, PuTTY", "\033[4~", end},  {"VT220, PuTTY", "\033[5~", page_up},
    {"Linux console", "\033[[A", f1},  {"Linux console", "\033[[C", f3},
    {"Linux console", "\033[[E", f5},  {"Linux console", "\033[21~", f10},
    {"rxvt", "\033[7~", home},         {"rxvt", "\033[8~", end},
    {"rxvt", "\033[11^", unknown},     {"none", "\033[99~", unknown},
    {"none", "\033[[Z", unknown},
};

TEST(TerminalKeys, EveryCommonTerminalsKeysWhateverTermSays) {
    for (const char* term : {"xterm", "vt100", "linux"}) {
        CursesOnPty curses(term);
        ASSERT_TRUE(curses.ready()) << term;
        for (const TerminalKey& k : terminal_keys) {
            // Exactly one key must come out: "\033[15;5~" has to give a single unknown, not Escape
            // followed by its characters.
            EXPECT_EQ(curses.keys_for(k.bytes), std::vector<BiosKey>{k.key})
                << "TERM=" << term << ", " << k.terminal << " "
                << ::testing::PrintToString(std::string(k.bytes));
        }
        // Typed characters still come through as themselves between the keys.
        EXPECT_EQ(curses.keys_for("a\033[[Eb"),
                  (std::vector<BiosKey>{{'a', 0x1E}, f5, {'b', 0x30}}))
            << term;
    }
}

}  // namespace
}  // namespace peltra
