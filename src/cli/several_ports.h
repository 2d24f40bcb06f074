// A transfer on several ports at once. Each port gets a process of its own: this program
// again, as the command on that one port, with --json, its events read here. The parent
// reads and checks a download's file once, before any port is opened, and gives each child
// that very content as standard input ("-"); it draws one progress line per port, redrawn in
// place, and a table at the end (on a terminal), or one line per port as it ends.
#pragma once

#include "cli/command_line.h"

namespace peltra {

// Runs line's command on each of line.ports; the exit status: 0 when every port is done,
// 1 when any failed, 2 for a file that may not be sent. After SIGINT, SIGTERM or SIGHUP,
// passed on to every port, the program ends by the signal once they have.
int run_on_several_ports(const CommandLine& line);

}  // namespace peltra
