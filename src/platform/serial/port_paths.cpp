#include "platform/serial/port_paths.h"

#include <cstdlib>
#include <string>

namespace peltra {

namespace {

// The paths the command line chose, over the environment's.
std::string chosen_paths[2];

// The chosen path, else $PELTRA_COM1 or $PELTRA_COM2 when set and not empty.
const char* configured_path(int port) {
    if (!chosen_paths[port - 1].empty()) return chosen_paths[port - 1].c_str();
    const char* configured = std::getenv(port == 1 ? "PELTRA_COM1" : "PELTRA_COM2");
    return configured && *configured ? configured : nullptr;
}

}  // namespace

void set_serial_port_path(int port, const char* path) {
    if (port == 1 || port == 2) chosen_paths[port - 1] = path;
}

const char* serial_port_path(int port) {
    if (port != 1 && port != 2) return nullptr;
    const char* configured = configured_path(port);
    if (configured) return configured;
    return port == 1 ? "/dev/ttyS0" : "/dev/ttyS1";
}

bool serial_port_is_default(int port) {
    return configured_path(port) == nullptr;
}

}  // namespace peltra
