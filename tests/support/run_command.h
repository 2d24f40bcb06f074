// A command run in the test's process as main() runs it, with a progress line nobody sees.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "cli/transfer_commands.h"

namespace peltra::testing {

// words after "peltra"; signal_received as the command host would give it. The exit status.
inline int run_command(
    std::vector<std::string> words, std::function<int()> signal_received = [] { return 0; }) {
    words.insert(words.begin(), "peltra");
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    CommandLine line;
    std::string error;
    EXPECT_TRUE(parse_command_line(static_cast<int>(argv.size()), argv.data(), line, error))
        << error;
    ProgressLine progress([](const std::string&) {}, false);
    CommandSession session{std::move(signal_received), progress};
    return run_transfer_command(line, session);
}

}  // namespace peltra::testing
