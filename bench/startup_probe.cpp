// Start-up of a full-screen program: runs it on a new 80 x 25 pseudo-terminal and reads
// what it draws until a given text appears; then types the keys that end it and waits for
// it. Prints the seconds from the fork to the text and the program's peak memory.
//
// usage: startup_probe TEXT KEYS PROGRAM [ARGS...]   (KEYS may be empty)
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int give_up_ms = 10000;

double monotonic_seconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Reads the program's output until text shows in it; false when it ends or is too slow.
bool read_until(int master, const char* text, std::string& seen) {
    double deadline = monotonic_seconds() + give_up_ms / 1000.0;
    char chunk[4096];
    while (seen.find(text) == std::string::npos) {
        if (monotonic_seconds() > deadline) return false;
        pollfd watched{master, POLLIN, 0};
        if (poll(&watched, 1, 100) < 0 && errno != EINTR) return false;
        if (!(watched.revents & (POLLIN | POLLHUP))) continue;
        ssize_t got = read(master, chunk, sizeof chunk);
        if (got <= 0) return false;
        seen.append(chunk, static_cast<size_t>(got));
    }
    return true;
}

// Reads and drops output until the program closes its terminal.
void drain(int master) {
    char chunk[4096];
    while (read(master, chunk, sizeof chunk) > 0) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fputs("usage: startup_probe TEXT KEYS PROGRAM [ARGS...]\n", stderr);
        return 2;
    }
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master;
    double start = monotonic_seconds();
    pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) {
        std::perror("startup_probe: forkpty");
        return 1;
    }
    if (child == 0) {
        execvp(argv[3], argv + 3);
        _exit(127);
    }
    std::string seen;
    bool found = read_until(master, argv[1], seen);
    double elapsed = monotonic_seconds() - start;
    if (found && argv[2][0] != '\0') {
        ssize_t ignored = write(master, argv[2], std::strlen(argv[2]));
        (void)ignored;
    }
    drain(master);
    int status;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    if (!found) {
        std::fprintf(stderr, "startup_probe: \"%s\" never appeared\n", argv[1]);
        return 1;
    }
    std::printf("seconds=%.6f peak_kib=%ld\n", elapsed, usage.ru_maxrss);
    return 0;
}
