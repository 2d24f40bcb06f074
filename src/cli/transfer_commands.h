// The four transfers as commands: local checks first, then the port, the greeting and the
// very conversation the OPTIONS menu's transfer runs, with the outcome as one line on
// stdout (done) or on stderr starting "peltra: " (not done).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "cli/command_line.h"
#include "cli/progress.h"

namespace peltra {

// What a command takes from the program around it, and what it counts while it runs.
struct CommandSession {
    // The first terminating signal that arrived, or 0. It has reached the transfer as F10.
    std::function<int()> signal_received;
    // The progress line, drawn while the transfer runs (see keep_progress).
    ProgressLine& progress;
    // The bytes the transfer's file has given or taken, as last seen while it was open.
    uint64_t file_bytes = 0;
    // When set, what the progress and the outcome count in place of the file's bytes: the
    // data bytes an EEPROM image has loaded (its file holds more, and not all of it is sent).
    const uint64_t* counted_bytes = nullptr;
};

// Runs the command of line (a transfer) to its end: the exit status, 0, 1 or 2. After a
// signal the transfer has ended as F10 ends it and the outcome names the signal; the
// caller then ends by the signal.
int run_transfer_command(const CommandLine& line, CommandSession& session);

// The check a download's file gets before any port, alone: its problems told, and the exit
// status, 0 when it may be sent. path is what to open for line's FILE (a memory copy of it).
int check_download_file(const CommandLine& line, const std::string& path);

// Brings the session's count and its progress line up to the bytes the transfer's file has
// given or taken so far.
void keep_progress(CommandSession& session, uint64_t now_us);

}  // namespace peltra
