#include <cstdio>

#include "platform/host.h"
#include "platform/terminal_host.h"
#include "platform/terminal_session.h"
#include "shell/startup.h"

int main() {
    peltra::TerminalHost terminal;
    peltra::install_host(&terminal);
    peltra::SessionStart started = terminal.start();
    if (started != peltra::SessionStart::started) {
        char reason[256];
        peltra::describe_session_start(started, reason, sizeof reason);
        std::fprintf(stderr, "%s\n", reason);
        return 1;
    }
    peltra::run_peltra();
    peltra::restore_terminal();
    return 0;
}
