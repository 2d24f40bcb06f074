// The user's terminal while PELTRA runs: curses in raw mode (Ctrl-C is a key, Enter
// gives CR, keys arrive without waiting), and the terminal put back on every way out.
//
// Each change made to the terminal pushes its undo; restore_terminal() runs them in
// reverse. A fatal signal (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT) cannot run curses
// code, so start-up also keeps the saved terminal modes and the terminal's own "leave full-screen,
// show the cursor, normal colours" strings; the handler writes those back with async-signal-safe
// calls only, writes out what the data files being written still buffer, hangs up the open serial
// lines, and lets the signal end the program as it would have without PELTRA.
#pragma once

namespace peltra {

// Sets the locale (UTF-8, falling back to C.UTF-8 for the glyphs), starts curses on
// standard input and output and installs the signal handlers. False when standard input
// or output is not a terminal or curses cannot start; nothing is left changed then.
bool start_terminal_session();

// Puts the user's terminal back as it was. Safe to call more than once.
void restore_terminal();

// The terminating signal (SIGTERM, SIGHUP, SIGINT, SIGQUIT) that has arrived, or 0. Its
// handler only records it, so the host can end the program in order at its next wait and
// write out the open files first; should the program not get there within two seconds,
// the emergency path ends it as it ends it on a fatal signal.
int pending_termination_signal();

// Ends the program by the signal's default action (the terminal already restored).
[[noreturn]] void end_by_signal(int signal_number);

}  // namespace peltra
