// The user's terminal while PELTRA runs: curses in raw mode (Ctrl-C is a key, Enter
// gives CR, keys arrive without waiting), the cursor an underline where the terminal can
// show one (the PC's cursor), and the terminal put back on every way out.
//
// Each change made to the terminal pushes its undo; restore_terminal() runs them in
// reverse. A fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP) cannot run
// curses code, so start-up also keeps the saved terminal modes and the terminal's own "leave
// full-screen, show the cursor, normal colours" strings; the handler writes those back with
// async-signal-safe calls only, writes out what the data files being written still buffer, hangs up
// the open serial lines, and lets the signal end the program as it would have without PELTRA. No
// signal whose default action ends a program is left to end this one with the terminal raw: the
// rest are ended in order (see pending_termination_signal), and SIGXFSZ and SIGPIPE are
// ignored, so that a write past the file-size limit fails as a write to a full disk does.
//
// The cursor style. Terminals that take DECSCUSR (ESC [ n SP q: those whose terminfo entry has
// the Ss capability, and the families known to take it whatever their entry says) get the
// blinking underline at start and, on the way out, ESC [ 0 SP q: the style the user chose
// for the terminal. (The Se capability names the terminal's factory style, a block in
// xterm's entry, which need not be the user's.)
#pragma once

#include <cstddef>

namespace peltra {

// How the start of the session went.
enum class SessionStart {
    started,
    not_a_terminal,         // standard input or output is not a terminal
    term_not_set,           // TERM is unset or empty
    unknown_terminal,       // the terminal database has no entry for TERM
    cannot_address_cursor,  // TERM names a terminal that cannot place its cursor (dumb)
};

// Sets the locale (UTF-8, falling back to C.UTF-8 for the glyphs), starts curses on
// standard input and output, sets the cursor style and installs the signal handlers.
// Unless it returns started, nothing is left changed.
SessionStart start_terminal_session();

// The sentence that tells the user why the session did not start, TERM named where it
// matters; empty for started.
void describe_session_start(SessionStart start, char* text, size_t size);

// Puts the user's terminal back as it was. Safe to call more than once.
void restore_terminal();
// The same at the program's own end, after its exit sequence has cleared the screen: a
// terminal without an alternate screen (TERM=vt100, linux) would keep the last screen
// drawn under the shell's prompt, so it is cleared there, the cursor at its top left.
void restore_terminal_cleared();

// The terminating signal (SIGTERM, SIGHUP, SIGINT, SIGQUIT, and the stray ones: SIGUSR1,
// SIGXCPU, the real-time signals and the like) that has arrived, or 0. Its
// handler only records it, so the host can end the program in order at its next wait and
// write out the open files first; should the program not get there within two seconds,
// the emergency path ends it as it ends it on a fatal signal.
int pending_termination_signal();

// Ends the program by the signal's default action (the terminal already restored).
[[noreturn]] void end_by_signal(int signal_number);

}  // namespace peltra
