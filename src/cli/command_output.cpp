#include "cli/command_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cli/exit_status.h"
#include "platform/base/cp437.h"

namespace peltra {

int say_done(int status, const std::string& text) {
    return write_standard_output(status, visible_text(text) + "\n");
}

int say_done(int status, const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += visible_text(line) + "\n";
    return write_standard_output(status, text);
}

int say_failure(int status, const std::string& text) {
    std::fprintf(stderr, "peltra: %s\n", visible_text(text).c_str());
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

}  // namespace peltra
