// How a command ends, as a script sees it.
#pragma once

namespace peltra {

enum ExitStatus {
    exit_done = 0,
    exit_device_failed = 1,  // the port cannot be used, no answer, a time-out, a verify difference
    exit_usage = 2,          // a usage error or a local file problem
};

// After a signal a command ends by the signal itself, which a shell reports as 128 + its
// number: 130 after SIGINT, 143 after SIGTERM.

}  // namespace peltra
