// A command's outcome: one line on stdout when it worked, one line on stderr starting
// "peltra: " when it did not. Each returns the exit status it is given, except that an
// outcome (or a text for stdout) that could not be written (a full disk, a closed pipe)
// makes the status exit_usage, told on stderr where it can go.
#pragma once

#include <string>

namespace peltra {

int say_done(int status, const std::string& text);
int say_failure(int status, const std::string& text);

// Writes text as it is to stdout: status, or exit_usage when it did not get there.
int write_standard_output(int status, const std::string& text);

}  // namespace peltra
