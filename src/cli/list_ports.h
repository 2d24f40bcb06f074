// peltra list-ports: every serial port of the machine, one a line, its path first, with
// what it is and whether it can be used now. No port is opened.
#pragma once

#include <string>
#include <vector>

#include "platform/ports/port_list.h"

namespace peltra {

// The lines for the ports. aligned (a terminal): a heading, then columns padded to line
// up, "-" for what is not known, and the columns nobody has a value for left out.
// Otherwise one line a port of nine tab-separated fields, empty where not known: PORT,
// COM, DEVICE, DRIVER, USB (vendor:product), MANUFACTURER, PRODUCT, SERIAL, STATE.
std::string port_table(const std::vector<SerialPortEntry>& entries, bool aligned);

// Lists the ports on stdout; returns the exit status.
int list_ports_command();

}  // namespace peltra
