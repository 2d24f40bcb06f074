// A command's outcome: one line on stdout when it worked, one line on stderr starting
// "peltra: " when it did not. Their texts carry names and file contents, and so are
// written as visible_text shows them: nothing from outside acts on the user's terminal, and
// a line stays one line. Each returns the exit status it is given, except that an
// outcome (or a text for stdout) that could not be written (a full disk, a closed pipe)
// makes the status exit_usage, told on stderr where it can go. When stdout carries
// something else (the --json reports, an upload's dump), the human text goes to stderr.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace peltra {

int say_done(int status, const std::string& text);
// Several lines of outcome, each as say_done writes one.
int say_done(int status, const std::vector<std::string>& lines);
int say_failure(int status, const std::string& text);

// Writes text as it is to stdout: status, or exit_usage when it did not get there.
int write_standard_output(int status, const std::string& text);

// Human text already made visible (visible_text), whole lines: on stdout, or on stderr once
// sent there; status, or exit_usage when it did not get there.
int write_human_text(int status, const std::string& shown);

// From now on the human text (outcomes, summaries, tables) goes to stderr.
void send_human_text_to_stderr();
// Where the human text goes: stdout, or stderr once sent there.
FILE* human_output();
// The last outcome said, done or not, without "peltra: " or line end.
const std::string& last_outcome();

}  // namespace peltra
