/*
 * Prints a command's results and hands back the exit status, so a caller can report and return in
 * one step. Human text goes to standard output until a process-wide switch moves it to standard
 * error; a failed write to standard output changes the status to exit_usage. The latest message is
 * remembered as it was before visible_text.
 */
#include "cli/command_output.h"

#include <cerrno>
#include <cstring>

#include "cli/exit_status.h"
#include "platform/base/cp437.h"

namespace peltra {

namespace {

bool human_on_stderr = false;
std::string last_said;

}  // namespace

int say_done(int status, const std::string& text) {
    // Stored before writing: if the write fails, say_failure replaces it, and last_outcome then
    // tells of the failure.
    last_said = text;
    return write_human_text(status, visible_text(text) + "\n");
}

int say_done(int status, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += visible_text(line) + "\n";
    last_said = lines.empty() ? "" : lines.back();
    return write_human_text(status, text);
}

int say_failure(int status, const std::string& text) {
    last_said = text;
    std::fprintf(stderr, "peltra: %s\n", visible_text(text).c_str());
    return status;
}

// errno is cleared first, so that a failure that sets none still says something true.
int write_standard_output(int status, const std::string& text) {
    errno = 0;
    // The flush brings out errors that buffering would hide, such as a full disk, while the status
    // can still change.
    bool written =
        std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
    if (written) return status;
    int error = errno;
    std::clearerr(stdout);
    return say_failure(exit_usage, std::string("cannot write to standard output: ") +
                                       (error != 0 ? std::strerror(error) : "write error"));
}

int write_human_text(int status, const std::string& shown) {
    if (!human_on_stderr) return write_standard_output(status, shown);
    std::fputs(shown.c_str(), stderr);
    return status;
}

void send_human_text_to_stderr() {
    human_on_stderr = true;
}

FILE* human_output() {
    return human_on_stderr ? stderr : stdout;
}

const std::string& last_outcome() {
    return last_said;
}

}  // namespace peltra
