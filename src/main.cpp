#include <cstdio>
#include <string>

#include "cli/command_line.h"
#include "cli/exit_status.h"
#include "platform/host.h"
#include "platform/serial_device.h"
#include "platform/terminal_host.h"
#include "platform/terminal_session.h"
#include "shell/startup.h"

namespace {

int run_full_screen(const peltra::CommandLine& line) {
    peltra::set_serial_port_path(1, line.com1.c_str());
    peltra::set_serial_port_path(2, line.com2.c_str());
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

}  // namespace

int main(int argc, char** argv) {
    peltra::CommandLine line;
    std::string error;
    if (!peltra::parse_command_line(argc, argv, line, error)) {
        std::fprintf(stderr, "peltra: %s (see peltra --help)\n", error.c_str());
        return peltra::exit_usage;
    }
    switch (line.command) {
        case peltra::Command::full_screen:
            return run_full_screen(line);
        case peltra::Command::help:
            std::fputs(peltra::usage_text, stdout);
            return peltra::exit_done;
        case peltra::Command::version:
            std::puts("peltra " PELTRA_VERSION);
            return peltra::exit_done;
        default:
            std::fputs("peltra: the transfer commands are not built yet\n", stderr);
            return peltra::exit_usage;
    }
}
