#include "cli/command_output.h"

#include <cerrno>
#include <cstring>

#include "cli/exit_status.h"

namespace peltra {

namespace {

bool human_on_stderr = false;
std::string last_said;

}  // namespace

int say_done(int status, const std::string& text) {
    last_said = text;
    if (!human_on_stderr) return write_standard_output(status, text + "\n");
    std::fprintf(stderr, "%s\n", text.c_str());
    return status;
}

int say_failure(int status, const std::string& text) {
    last_said = text;
    std::fprintf(stderr, "peltra: %s\n", text.c_str());
    return status;
}

// errno is cleared first, so that a failure that sets none still says something true.
int write_standard_output(int status, const std::string& text) {
    errno = 0;
    bool written =
        std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
    if (written) return status;
    int error = errno;
    std::clearerr(stdout);
    return say_failure(exit_usage, std::string("cannot write to standard output: ") +
                                       (error != 0 ? std::strerror(error) : "write error"));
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
