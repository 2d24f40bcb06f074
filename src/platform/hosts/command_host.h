// The host of a command run from a shell, a script, cron or ssh: no terminal and no
// screen. The program's code still draws into the screen grid, which nobody shows; the
// standard streams are left to the command.
//
// Keys. There is nobody to type. The first SIGINT, SIGTERM or SIGHUP arrives as one press
// of F10, the key that aborts a transfer, so a signal takes the path a user's F10 takes
// (the device told to stop, the file keeping what came). A second one ends the program at
// its next wait, its files written out and its lines hung up first, by the signal itself.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/hosts/machine_host.h"

namespace peltra {

// Forgets the signals that arrived, as at program start: the handlers keep them for the
// whole program, whichever CommandHost asks.
void forget_command_signals();

class CommandHost : public MachineHost {
  public:
    // Installs the signal handlers.
    void start();
    // The first signal that arrived (SIGINT, SIGTERM or SIGHUP), or 0.
    int signal_received() const;
    // Runs at every look for a key and at every wait, with the monotonic clock: where a
    // command keeps its progress line up to date while the program's code runs.
    void set_tick(std::function<void(uint64_t now_us)> tick) { tick_ = std::move(tick); }

    bool poll_key(BiosKey& key) override;
    bool keys_pending() override;
    void wait_for_input(SerialLine* line, int max_ms) override;
    long wait_for_answer(SerialLine& line, uint8_t* data, size_t size) override;
    void screen_changed() override {}
    void sleep_us(uint64_t us) override;
    void bell() override {}
    void tone(int, int) override {}

  private:
    void end_if_signalled_twice();
    void tick();

    std::function<void(uint64_t)> tick_;
    bool abort_key_given_ = false;
};

// True when the descriptor (0 to 2 for the standard streams) is a terminal.
bool is_terminal(int descriptor);
// The width of the terminal on the descriptor now, in columns; 0 when it cannot be told.
int terminal_columns(int descriptor);

}  // namespace peltra
