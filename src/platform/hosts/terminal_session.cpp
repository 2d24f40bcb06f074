#include "platform/hosts/terminal_session.h"

#include <curses.h>
#include <langinfo.h>
#include <termios.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/files/text_file.h"
#include "platform/serial/line_registry.h"

namespace peltra {

namespace {

using Undo = void (*)();
constexpr int undo_capacity = 8;
Undo undo_stack[undo_capacity];
int undo_count = 0;

void push_undo(Undo undo) {
    undo_stack[undo_count++] = undo;
}

// Ended in order at the next wait.
constexpr int terminating_signals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};
// Signals nobody sends PELTRA on purpose, whose default action would still end it with the
// terminal raw: ended in order too (so are the real-time signals), unless the program was
// started with a disposition of its own for them (a profiler's SIGPROF, say).
constexpr int stray_signals[] = {SIGUSR1, SIGUSR2, SIGPROF, SIGVTALRM,
                                 SIGXCPU, SIGIO,   SIGPWR,  SIGSTKFLT};
// Ended at once through the emergency path.
constexpr int fatal_signals[] = {SIGALRM, SIGSEGV, SIGBUS, SIGFPE,
                                 SIGILL,  SIGABRT, SIGSYS, SIGTRAP};
// A write past the file-size limit (ulimit -f), or into a pipe nobody reads, then fails with
// EFBIG or EPIPE and takes the write-error path, where the signal would end the program.
constexpr int ignored_signals[] = {SIGXFSZ, SIGPIPE};
// How long the program may take to reach its next wait after a terminating signal before
// the emergency path ends it.
constexpr unsigned orderly_end_seconds = 2;
struct sigaction previous_actions[NSIG];
bool action_changed[NSIG];

// What the signal handler needs, captured while it was still safe to ask for it.
struct EmergencyRestore {
    termios modes;
    char leave[256];
    size_t leave_length = 0;
};
EmergencyRestore emergency;
char clear_on_leave[64];
size_t clear_on_leave_length = 0;
volatile sig_atomic_t session_active = 0;
volatile sig_atomic_t pending_signal = 0;
char alternate_stack[64 * 1024];

void use_utf8_locale() {
    setlocale(LC_ALL, "");
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) setlocale(LC_CTYPE, "C.UTF-8");
}

// Appends a terminfo string without its padding ("$<5>"), which only tputs understands.
template <size_t capacity>
void capture(const char* capability, char (&buffer)[capacity], size_t& length) {
    const char* text = tigetstr(capability);
    if (text == nullptr || text == reinterpret_cast<char*>(-1)) return;
    for (const char* p = text; *p; ++p) {
        if (p[0] == '$' && p[1] == '<') {
            const char* close = std::strchr(p, '>');
            if (close) {
                p = close;
                continue;
            }
        }
        if (length + 1 < capacity) buffer[length++] = *p;
    }
}

bool has_string(const char* capability) {
    const char* text = tigetstr(capability);
    return text != nullptr && text != reinterpret_cast<char*>(-1);
}

void capture_leave_strings() {
    constexpr const char* capabilities[] = {"sgr0", "cnorm", "rmkx", "rmcup"};
    for (const char* capability : capabilities)
        capture(capability, emergency.leave, emergency.leave_length);
    // Without an alternate screen, the last screen drawn stays on the terminal after the
    // program has left; the program's own end clears it there.
    clear_on_leave_length = 0;
    if (!has_string("rmcup")) capture("clear", clear_on_leave, clear_on_leave_length);
}

// The families of terminals that take DECSCUSR although their terminfo entries may not say
// so (the Ss capability is an extension that many entries lack). Under "screen" it reaches
// tmux, which takes it; GNU screen takes it or passes over it.
constexpr std::string_view cursor_style_families[] = {
    "xterm",     "tmux",  "screen", "rxvt-unicode", "vte",     "gnome", "konsole",
    "alacritty", "kitty", "foot",   "st-",          "wezterm", "putty"};
constexpr const char* users_cursor_style = "\033[0 q";
constexpr int blinking_underline = 3;
constexpr const char* blinking_underline_style = "\033[3 q";

bool takes_cursor_style() {
    if (has_string("Ss")) return true;
    std::string_view term = std::getenv("TERM");
    for (std::string_view family : cursor_style_families) {
        if (term.substr(0, family.size()) == family) return true;
    }
    return false;
}

void write_text(const char* text) {
    ssize_t ignored = write(STDOUT_FILENO, text, std::strlen(text));
    (void)ignored;
}

void put_users_cursor_style_back() {
    write_text(users_cursor_style);
}

// The PC's cursor is a blinking underline; the terminal's own style comes back on every
// way out, the emergency one included.
void set_underline_cursor() {
    if (!takes_cursor_style()) return;
    const char* underline =
        has_string("Ss") ? tiparm(tigetstr("Ss"), blinking_underline) : blinking_underline_style;
    fflush(stdout);
    write_text(underline);
    push_undo(put_users_cursor_style_back);
    std::string_view reset = users_cursor_style;
    if (emergency.leave_length + reset.size() < sizeof emergency.leave) {
        reset.copy(emergency.leave + emergency.leave_length, reset.size());
        emergency.leave_length += reset.size();
    }
}

// After newterm: a terminal that cannot place its cursor would get every screen as garbage.
bool addresses_cursor() {
    return has_string("cup") && tigetflag("hc") <= 0;
}

void restore_from_signal() {
    if (!session_active) return;
    session_active = 0;
    ssize_t ignored = write(STDOUT_FILENO, emergency.leave, emergency.leave_length);
    (void)ignored;
    tcsetattr(STDOUT_FILENO, TCSANOW, &emergency.modes);
}

void on_signal(int signal_number) {
    restore_from_signal();
    write_out_text_files_now();
    hang_up_lines_now();
    // The alarm stands in for a terminating signal the program did not get to in time.
    if (signal_number == SIGALRM && pending_signal != 0) {
        signal_number = pending_signal;
        signal(signal_number, SIG_DFL);
    }
    // SA_RESETHAND has put the default action back; the signal, blocked while this
    // handler runs, is delivered again once it returns and ends the program.
    raise(signal_number);
}

// A terminating signal is only recorded: the program, always back at a wait within
// moments, ends in order there and writes out its open files first.
void on_terminating_signal(int signal_number) {
    if (pending_signal == 0) {
        pending_signal = signal_number;
        alarm(orderly_end_seconds);
    }
}

void end_curses() {
    session_active = 0;
    endwin();
}

void set_action(int signal_number, void (*handler)(int), int flags) {
    struct sigaction action {};
    sigfillset(&action.sa_mask);
    action.sa_handler = handler;
    action.sa_flags = flags;
    action_changed[signal_number] =
        sigaction(signal_number, &action, &previous_actions[signal_number]) == 0;
}

void end_in_order_unless_handled(int signal_number) {
    struct sigaction current;
    if (sigaction(signal_number, nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) == 0 &&
        current.sa_handler == SIG_DFL) {
        set_action(signal_number, on_terminating_signal, SA_ONSTACK);
    }
}

void install_signal_handlers() {
    stack_t stack{};
    stack.ss_sp = alternate_stack;
    stack.ss_size = sizeof alternate_stack;
    sigaltstack(&stack, nullptr);
    for (int signal_number : terminating_signals)
        set_action(signal_number, on_terminating_signal, SA_ONSTACK);
    for (int signal_number : stray_signals)
        end_in_order_unless_handled(signal_number);
    for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; ++signal_number)
        end_in_order_unless_handled(signal_number);
    for (int signal_number : fatal_signals)
        set_action(signal_number, on_signal, SA_RESETHAND | SA_ONSTACK);
    for (int signal_number : ignored_signals)
        set_action(signal_number, SIG_IGN, 0);
}

void remove_signal_handlers() {
    for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
        if (action_changed[signal_number])
            sigaction(signal_number, &previous_actions[signal_number], nullptr);
        action_changed[signal_number] = false;
    }
}

void configure_curses() {
    raw();
    noecho();
    nonl();
    intrflush(stdscr, FALSE);
    keypad(stdscr, TRUE);
    meta(stdscr, TRUE);
    nodelay(stdscr, TRUE);
    set_escdelay(25);
    // Otherwise a refresh stops every few rows to look for typed keys, a system call each
    // time, and writes its output in many pieces; keys are read at the next wait anyway.
    typeahead(-1);
}

}  // namespace

SessionStart start_terminal_session() {
    static bool exit_hook = false;
    if (undo_count > 0) return SessionStart::started;
    if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) return SessionStart::not_a_terminal;
    const char* term = std::getenv("TERM");
    if (term == nullptr || *term == '\0') return SessionStart::term_not_set;
    use_utf8_locale();
    if (tcgetattr(STDOUT_FILENO, &emergency.modes) != 0) return SessionStart::not_a_terminal;
    SCREEN* screen = newterm(nullptr, stdout, stdin);
    if (screen == nullptr) return SessionStart::unknown_terminal;
    if (!addresses_cursor()) {
        endwin();
        delscreen(screen);
        tcsetattr(STDOUT_FILENO, TCSANOW, &emergency.modes);
        return SessionStart::cannot_address_cursor;
    }
    push_undo(end_curses);
    emergency.leave_length = 0;
    capture_leave_strings();
    configure_curses();
    session_active = 1;
    set_underline_cursor();
    install_signal_handlers();
    push_undo(remove_signal_handlers);
    // A way out through exit() must not leave the terminal raw either.
    if (!exit_hook) exit_hook = std::atexit(restore_terminal) == 0;
    return SessionStart::started;
}

void describe_session_start(SessionStart start, char* text, size_t size) {
    const char* term = std::getenv("TERM");
    switch (start) {
        case SessionStart::started:
            std::snprintf(text, size, "%s", "");
            break;
        case SessionStart::not_a_terminal:
            std::snprintf(text, size,
                          "PELTRA needs a terminal to run in: its input and output are not one.");
            break;
        case SessionStart::term_not_set:
            std::snprintf(text, size,
                          "PELTRA cannot tell what terminal it runs in: TERM is not set. Set it "
                          "to the terminal's type, for example TERM=xterm.");
            break;
        case SessionStart::unknown_terminal:
            std::snprintf(text, size,
                          "PELTRA does not know the terminal type \"%s\" that TERM names: it is "
                          "not in the terminal database.",
                          term);
            break;
        case SessionStart::cannot_address_cursor:
            std::snprintf(text, size,
                          "PELTRA cannot run on the terminal type \"%s\" that TERM names: it "
                          "cannot place the cursor, and PELTRA draws whole screens.",
                          term);
            break;
    }
}

void restore_terminal() {
    while (undo_count > 0)
        undo_stack[--undo_count]();
}

void restore_terminal_cleared() {
    bool started = undo_count > 0;
    restore_terminal();
    if (!started || clear_on_leave_length == 0) return;
    ssize_t ignored = write(STDOUT_FILENO, clear_on_leave, clear_on_leave_length);
    (void)ignored;
}

int pending_termination_signal() {
    return pending_signal;
}

void end_by_signal(int signal_number) {
    alarm(0);
    signal(signal_number, SIG_DFL);
    raise(signal_number);
    _exit(128 + signal_number);
}

}  // namespace peltra
