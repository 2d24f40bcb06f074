#include "cli/port_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace peltra {
namespace {

// The port's name and the device's words may hold any byte: the table shows control
// characters as text, so they can neither move the cursor nor change the terminal.
TEST(PortView, TheTableShowsControlCharactersAsText) {
    PortRun run;
    run.port = "/dev/ttyUSB0\x1b]0;x\x07";
    run.status = "refused";
    run.said = "ERROR: \x1b[2J";
    run.refused_line = 3;
    run.bytes = 12;
    run.seconds = 1.5;
    const std::string table = outcome_table({run});
    EXPECT_EQ(table.find('\x1b'), std::string::npos) << table;
    EXPECT_NE(table.find("/dev/ttyUSB0\\x1B]0;x\\x07  refused line 3: \"ERROR: \\x1B[2J\""),
              std::string::npos)
        << table;
}

}  // namespace
}  // namespace peltra
