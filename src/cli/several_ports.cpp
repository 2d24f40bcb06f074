#include "cli/several_ports.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/command_output.h"
#include "cli/exit_status.h"
#include "cli/json_report.h"
#include "cli/memory_copy.h"
#include "cli/port_files.h"
#include "cli/port_view.h"
#include "cli/transfer_commands.h"
#include "platform/base/host.h"
#include "platform/hosts/command_host.h"
#include "platform/hosts/terminal_session.h"

extern char** environ;

namespace peltra {

namespace {

using json = nlohmann::ordered_json;

volatile sig_atomic_t last_signal = 0;
volatile sig_atomic_t signal_count = 0;

void note_signal(int signal_number) {
    last_signal = signal_number;
    signal_count = signal_count + 1;
}

void catch_signals() {
    struct sigaction action {};
    action.sa_handler = note_signal;
    sigemptyset(&action.sa_mask);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal_number, &action, nullptr);
}

uint64_t now_us() {
    return host().monotonic_us();
}

// What the child on one port is given: the command, its FILE, the port and --json, then
// every other option as the user gave it.
std::vector<std::string> child_arguments(const CommandLine& line, const std::string& port) {
    std::string file =
        is_download(line.command) ? "-" : escaped_file_name(port_file_name(line.file, port));
    std::vector<std::string> arguments = {
        "peltra", command_name(line.command), file, "--port", port, "--json"};
    arguments.insert(arguments.end(), line.forwarded.begin(), line.forwarded.end());
    return arguments;
}

// The child's signals as at a fresh start, in a process group of its own, so that a
// terminal's ^C reaches only the parent, which passes it on.
void set_child_attributes(posix_spawnattr_t& attributes) {
    posix_spawnattr_init(&attributes);
    sigset_t defaults, none;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&defaults, signal_number);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

// The child's stdout is a pipe to us, its stdin the checked content (or nothing), its
// stderr nowhere: what it says for people, its outcome's text carries.
bool start_child(PortRun& run, const std::vector<std::string>& arguments, const char* input) {
    int pipe_ends[2];
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    set_child_attributes(attributes);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int failed =
        posix_spawn(&run.pid, "/proc/self/exe", &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(pipe_ends[1]);
    run.out = failed == 0 ? pipe_ends[0] : -1;
    if (failed != 0) close(pipe_ends[0]);
    return failed == 0;
}

// A child's field, or nothing where it is missing or of another kind: a line that is not
// what was expected is passed over, never a reason to stop.
std::string text_of(const json& event, const char* key) {
    auto found = event.find(key);
    return found != event.end() && found->is_string() ? found->get<std::string>() : "";
}

uint64_t number_of(const json& event, const char* key) {
    auto found = event.find(key);
    return found != event.end() && found->is_number_unsigned() ? found->get<uint64_t>() : 0;
}

double seconds_of(const json& event) {
    auto found = event.find("seconds");
    return found != event.end() && found->is_number() ? found->get<double>() : 0.0;
}

// One event from a child: progress and outcome are kept (and passed on with --json); the
// file's diagnostics the parent has told already.
void take_event(PortRun& run, const std::string& line) {
    json event = json::parse(line, nullptr, false);
    if (event.is_discarded() || !event.is_object()) return;
    std::string kind = text_of(event, "event");
    if (kind == "progress") {
        std::string phase = text_of(event, "phase");
        if (phase != run.phase) run.phase_start_us = now_us();
        run.phase = phase;
        run.done = number_of(event, "done");
        run.total = number_of(event, "total");
    } else if (kind == "outcome") {
        run.has_outcome = true;
        run.status = text_of(event, "status");
        run.said = text_of(event, "said");
        run.refused_line = static_cast<unsigned>(number_of(event, "line"));
        run.bytes = number_of(event, "bytes");
        run.seconds = seconds_of(event);
    } else {
        return;
    }
    report_line(line);
}

void read_child(PortRun& run) {
    char buffer[4096];
    ssize_t got = read(run.out, buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (got > 0) {
        run.pending.append(buffer, static_cast<size_t>(got));
        size_t end;
        while ((end = run.pending.find('\n')) != std::string::npos) {
            take_event(run, run.pending.substr(0, end));
            run.pending.erase(0, end + 1);
        }
        return;
    }
    close(run.out);
    run.out = -1;
}

// The child's exit: its status, or 128 + the signal that ended it.
void reap_child(PortRun& run, double seconds) {
    int wait_status = 0;
    while (waitpid(run.pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    run.exit_status =
        WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : 128 + WTERMSIG(wait_status);
    run.ended = true;
    if (run.has_outcome) return;
    run.status = "failed";
    run.seconds = seconds;
    json event = {{"event", "outcome"},
                  {"port", run.port},
                  {"status", run.status},
                  {"exit_status", run.exit_status},
                  {"bytes", run.bytes},
                  {"seconds", seconds},
                  {"text", "ended without an outcome"}};
    report_line(event.dump(-1, ' ', false, json::error_handler_t::replace));
}

// Each new signal, passed on to the ports still running.
void pass_on_signals(std::vector<PortRun>& runs, int& signals_passed) {
    if (signal_count == signals_passed) return;
    signals_passed = signal_count;
    for (PortRun& run : runs) {
        if (!run.ended) kill(run.pid, last_signal);
    }
}

void watch_children(std::vector<PortRun>& runs, PortView& view, uint64_t start_us) {
    int signals_passed = 0;
    for (;;) {
        pass_on_signals(runs, signals_passed);
        std::vector<pollfd> watched;
        for (PortRun& run : runs) {
            if (run.out >= 0) watched.push_back({run.out, POLLIN, 0});
        }
        if (watched.empty()) return;
        poll(watched.data(), watched.size(), 100);
        for (PortRun& run : runs) {
            if (run.out < 0) continue;
            auto found = std::find_if(watched.begin(), watched.end(),
                                      [&run](const pollfd& p) { return p.fd == run.out; });
            if (found == watched.end() || found->revents == 0) continue;
            read_child(run);
            if (run.out >= 0) continue;
            reap_child(run, static_cast<double>(now_us() - start_us) / 1e6);
            view.ended(run);
        }
        view.draw(runs, now_us(), false);
    }
}

int overall_status(const std::vector<PortRun>& runs) {
    bool failed = false, not_sent = false;
    for (const PortRun& run : runs) {
        failed = failed || (run.exit_status != exit_done && run.exit_status != exit_usage);
        not_sent = not_sent || run.exit_status == exit_usage;
    }
    return failed ? exit_device_failed : not_sent ? exit_usage : exit_done;
}

// The download's file read once, whole, into memory, and checked there: what every port is
// given is what was checked, even if the file changes meanwhile.
bool checked_copy(const CommandLine& line, MemoryCopy& copy, int& status) {
    CommandLine named = line;
    std::string error;
    int source = line.file == "-" ? 0 : open(line.file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (line.file == "-") named.file = "<stdin>";
    struct stat facts {};
    bool regular = source >= 0 && fstat(source, &facts) == 0 && S_ISREG(facts.st_mode);
    bool copied = (regular || source == 0) && copy_into_memory(source, copy, error);
    if (source > 0) close(source);
    if (!copied && source == 0) {
        status = say_failure(exit_usage, "standard input cannot be read: " + error);
        return false;
    }
    // What could not be copied is opened as it is, for the single port's own refusal.
    status = check_download_file(named, copied ? copy.path : line.file);
    if (!copied && status == exit_done)
        status = say_failure(exit_usage, named.file + ": cannot be read: " + error);
    return copied && status == exit_done;
}

}  // namespace

int run_on_several_ports(const CommandLine& line) {
    catch_signals();
    MemoryCopy copy;
    int status = exit_done;
    if (is_download(line.command) && !checked_copy(line, copy, status)) return status;
    const char* input = is_download(line.command) ? copy.path.c_str() : "/dev/null";
    uint64_t start_us = now_us();
    std::vector<PortRun> runs;
    for (const std::string& port : line.ports) {
        runs.emplace_back();
        runs.back().port = port;
    }
    PortView view(is_terminal(2));
    for (PortRun& run : runs) {
        if (!start_child(run, child_arguments(line, run.port), input)) {
            run.ended = true;
            run.exit_status = exit_device_failed;
            run.status = "failed";
        }
    }
    view.draw(runs, now_us(), true);
    watch_children(runs, view, start_us);
    view.finish(runs, now_us());
    if (copy.descriptor >= 0) close(copy.descriptor);
    if (signal_count > 0) end_by_signal(last_signal);
    return json_report_status(overall_status(runs));
}

}  // namespace peltra
