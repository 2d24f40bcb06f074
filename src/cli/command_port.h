// The port of a command: --port, else COM1's device, opened as the full-screen program opens
// it (the same exclusive lock, the device's line settings) and used as COM1.
#pragma once

#include <string>

namespace peltra {

// Opens the port; false with error set ("PATH: reason; where to look") when it cannot be
// used. path is the device file, for the command's messages.
bool open_command_port(const std::string& port, std::string& path, std::string& error);

}  // namespace peltra
