/*
 * Parses the command line and runs the chosen command, whose result becomes the exit status of the
 * process. The full screen, a transfer on one port and a transfer on several ports each build a
 * host on the stack and install it before the work starts, so the installed pointer stays good for
 * the whole run. Help, version and the port list are dispatched without installing one here.
 */
#include <cstdio>
#include <string>

#include "cli/command_line.h"
#include "cli/command_output.h"
#include "cli/exit_status.h"
#include "cli/json_report.h"
#include "cli/list_ports.h"
#include "cli/progress.h"
#include "cli/several_ports.h"
#include "cli/transfer_commands.h"
#include "platform/base/host.h"
#include "platform/hosts/command_host.h"
#include "platform/hosts/standard_streams.h"
#include "platform/hosts/terminal_host.h"
#include "platform/hosts/terminal_session.h"
#include "platform/serial/port_paths.h"
#include "shell/startup.h"

namespace {

int run_full_screen(const peltra::CommandLine& line) {
    peltra::set_serial_port_path(1, line.com1.c_str());
    peltra::set_serial_port_path(2, line.com2.c_str());
    peltra::TerminalHost terminal;
    peltra::install_host(&terminal);
    // The reason for a failed start goes to stderr as plain text, and run_peltra is not entered
    // without a started terminal.
    peltra::SessionStart started = terminal.start();
    if (started != peltra::SessionStart::started) {
        char reason[256];
        peltra::describe_session_start(started, reason, sizeof reason);
        std::fprintf(stderr, "%s\n", reason);
        return 1;
    }
    bool ended_by_option_0 = peltra::run_peltra();
    peltra::restore_terminal_cleared();
    return ended_by_option_0 ? peltra::exit_done : peltra::exit_device_failed;
}

// A transfer without the full screen. After a signal the program ends by it, once the
// transfer has ended as F10 ends it and the outcome is out.
int run_command(const peltra::CommandLine& line) {
    // Only COM1 gets a path: a run that reaches this function has at most one port.
    peltra::set_serial_port_path(1, line.com1.c_str());
    peltra::CommandHost host;
    peltra::install_host(&host);
    host.start();
    // The report takes its start time from the host's monotonic clock, so the host has to exist
    // first.
    if (line.json) peltra::start_json_report(host.monotonic_us());
    // Progress goes to stderr (descriptor 2). The width is passed as a function rather than a
    // number, so it can be asked for again while the transfer runs.
    peltra::ProgressLine progress([](const std::string& text) { std::fputs(text.c_str(), stderr); },
                                  peltra::is_terminal(2),
                                  [] { return peltra::terminal_columns(2); });
    peltra::CommandSession session{[&host] { return host.signal_received(); }, progress};
    // The tick holds a reference to session, so it can be set only once session exists, and must
    // be set before the transfer for progress to be kept during it.
    host.set_tick([&session](uint64_t now_us) { peltra::keep_progress(session, now_us); });
    int status = peltra::run_transfer_command(line, session);
    if (host.signal_received() != 0) peltra::end_by_signal(host.signal_received());
    return status;
}

// The same transfer on several ports, each in a process of its own, which catches its own
// signals; this one's are the parent's.
int run_several(const peltra::CommandLine& line) {
    // Unlike run_command, this sets no port path and does not call host.start(); the host's clock
    // gives the report its start time.
    peltra::CommandHost host;
    peltra::install_host(&host);
    if (line.json) peltra::start_json_report(host.monotonic_us());
    return peltra::run_on_several_ports(line);
}

}  // namespace

int main(int argc, char** argv) {
    // Comes before parsing, so that even a usage error is written after the streams have been
    // prepared.
    peltra::secure_standard_streams();
    peltra::CommandLine line;
    std::string error;
    if (!peltra::parse_command_line(argc, argv, line, error)) {
        return peltra::say_failure(peltra::exit_usage, error + " (see peltra --help)");
    }
    switch (line.command) {
        case peltra::Command::full_screen:
            return run_full_screen(line);
        case peltra::Command::help:
            return peltra::write_standard_output(peltra::exit_done, peltra::usage_text);
        case peltra::Command::version:
            // The version is joined to the text by literal concatenation, so PELTRA_VERSION must
            // be defined as a string literal.
            return peltra::write_standard_output(peltra::exit_done, "peltra " PELTRA_VERSION "\n");
        case peltra::Command::list_ports:
            peltra::set_serial_port_path(1, line.com1.c_str());
            peltra::set_serial_port_path(2, line.com2.c_str());
            // No host has been installed at this point, so there is no clock to read and the
            // report starts from 0.
            if (line.json) peltra::start_json_report(0);
            return peltra::list_ports_command();
        default:
            // Every command without a case of its own is a transfer; an empty port list or a
            // single port goes to run_command.
            if (line.ports.size() > 1) return run_several(line);
            return run_command(line);
    }
}
