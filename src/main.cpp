#include <cstdio>

#include "platform/host.h"
#include "platform/terminal_host.h"
#include "platform/terminal_session.h"
#include "shell/startup.h"

int main() {
    peltra::TerminalHost terminal;
    peltra::install_host(&terminal);
    if (!terminal.start()) {
        std::fputs("PELTRA needs a terminal to run in.\n", stderr);
        return 1;
    }
    peltra::run_peltra();
    peltra::restore_terminal();
    return 0;
}
