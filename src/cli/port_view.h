// What the user sees of a command on several ports: on a terminal, one progress line per
// port redrawn in place, then a table of port, outcome, bytes and time; otherwise one line
// per port as it ends.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace peltra {

// One port's child, as its events tell it.
struct PortRun {
    std::string port;  // as the user gave it
    pid_t pid = -1;
    int out = -1;         // the child's stdout, until it ends
    std::string pending;  // the start of a line still coming
    std::string phase;    // "sending", "verifying", "receiving"; empty before the first
    uint64_t done = 0;
    uint64_t total = 0;  // 0: not known
    uint64_t phase_start_us = 0;
    bool ended = false;
    int exit_status = -1;
    bool has_outcome = false;
    std::string status;  // the outcome: "done", "refused", "time-out", "in use", ...
    std::string said;    // the device's words when it refused
    unsigned refused_line = 0;
    uint64_t bytes = 0;
    double seconds = 0;
};

// "done", or the outcome with what the device said: refused line 3: "E 03 ..."
std::string outcome_text(const PortRun& run);

// The table: a heading, then one row a port, the columns lined up.
std::string outcome_table(const std::vector<PortRun>& runs);

class PortView {
  public:
    explicit PortView(bool on_terminal);
    // The progress lines, at most ten times a second unless now.
    void draw(const std::vector<PortRun>& runs, uint64_t now_us, bool now);
    // A port has ended: off a terminal, its line.
    void ended(const PortRun& run);
    // The lines a last time, then the table.
    void finish(const std::vector<PortRun>& runs, uint64_t now_us);

  private:
    bool on_terminal_;
    size_t drawn_lines_ = 0;
    uint64_t drawn_us_ = 0;
};

}  // namespace peltra
