// The idle loop of a polled program written as a pure busy wait: is a key waiting (a
// non-blocking read of a terminal), is a byte waiting (the same on a second one), what
// time is it; over and over for the given number of seconds. Prints the CPU seconds it
// used and the seconds it ran.
#include <fcntl.h>
#include <pty.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

double monotonic_seconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double cpu_seconds() {
    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

bool open_quiet_terminal(int& fd) {
    int master, slave;
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return false;
    fd = master;  // the slave stays open and silent: reads find nothing
    return fcntl(master, F_SETFL, O_NONBLOCK) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    int keyboard, port;
    if (!open_quiet_terminal(keyboard) || !open_quiet_terminal(port)) {
        std::perror("busy_wait: openpty");
        return 1;
    }
    double start = monotonic_seconds();
    unsigned char byte;
    unsigned long rounds = 0;
    while (monotonic_seconds() - start < seconds) {
        if (read(keyboard, &byte, 1) == 1 || read(port, &byte, 1) == 1) break;
        ++rounds;
    }
    std::printf("cpu_seconds=%.6f wall_seconds=%.6f rounds=%lu\n", cpu_seconds(),
                monotonic_seconds() - start, rounds);
    return 0;
}
