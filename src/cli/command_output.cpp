#include "cli/command_output.h"

#include <cstdio>

namespace peltra {

int say_done(int status, const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
    return status;
}

int say_failure(int status, const std::string& text) {
    std::fprintf(stderr, "peltra: %s\n", text.c_str());
    return status;
}

}  // namespace peltra
