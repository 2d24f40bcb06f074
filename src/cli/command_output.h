// A command's outcome: one line on stdout when it worked, one line on stderr starting
// "peltra: " when it did not. Their texts carry names and file contents, and so are
// written as visible_text shows them: nothing from outside acts on the user's terminal, and
// a line stays one line. Each returns the exit status it is given, except that an
// outcome (or a text for stdout) that could not be written (a full disk, a closed pipe)
// makes the status exit_usage, told on stderr where it can go.
#pragma once

#include <string>
#include <vector>

namespace peltra {

int say_done(int status, const std::string& text);
// Several lines of outcome, each as say_done writes one.
int say_done(int status, const std::vector<std::string>& lines);
int say_failure(int status, const std::string& text);

// Writes text as it is to stdout: status, or exit_usage when it did not get there.
int write_standard_output(int status, const std::string& text);

}  // namespace peltra
