// The physical limit of a paced transfer on this machine: one byte sent through a
// pseudo-terminal pair and one byte answered, between two processes, with blocking reads
// and writes and nothing else. One benchmark iteration is one round trip.
#include <benchmark/benchmark.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// The far end: answers every byte with the same byte until the pair closes.
[[noreturn]] void echo_forever(int fd) {
    unsigned char byte;
    while (read(fd, &byte, 1) == 1) {
        if (write(fd, &byte, 1) != 1) break;
    }
    _exit(0);
}

void pty_round_trip(benchmark::State& state) {
    int master, slave;
    termios raw;
    cfmakeraw(&raw);
    if (openpty(&master, &slave, nullptr, &raw, nullptr) != 0) {
        state.SkipWithError("openpty failed");
        return;
    }
    pid_t child = fork();
    if (child == 0) {
        close(master);
        echo_forever(slave);
    }
    close(slave);
    unsigned char byte = 'x';
    for (auto _ : state) {
        if (write(master, &byte, 1) != 1 || read(master, &byte, 1) != 1) {
            state.SkipWithError("the pair broke");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    close(master);
    waitpid(child, nullptr, 0);
}

BENCHMARK(pty_round_trip)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
