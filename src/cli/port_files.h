// An upload's FILE on several ports: %p in it stands for a name made from each port, so
// that each box is saved to a file of its own; %% is a %, and any other % stays as it is.
#pragma once

#include <string>

#include "cli/command_line.h"

namespace peltra {

// The name %p gives for a port as the user gave it: its last path part
// ("/dev/serial/by-id/usb-X" gives "usb-X"), or HOST_PORT for a network port, the
// brackets of an IPv6 host dropped ("rfc2217://[::1]:2001" gives "::1_2001").
std::string port_file_part(const std::string& port);

// The pattern with %p and %% replaced.
std::string port_file_name(const std::string& pattern, const std::string& port);

// The same name again, with each % doubled: given as FILE, it names exactly that file.
std::string escaped_file_name(const std::string& name);

// An upload on several ports needs %p in its FILE, and no two ports may give one name. False
// with error set when they do not.
bool check_port_files(const CommandLine& line, std::string& error);

}  // namespace peltra
