// Where COM1 and COM2 are: a device file or a network port's name, chosen on the command
// line, set in the environment, or the PC's first two serial ports.
#pragma once

namespace peltra {

// The device file of COM port 1 or 2: the one set by set_serial_port_path, else
// $PELTRA_COM1 or /dev/ttyS0, $PELTRA_COM2 or /dev/ttyS1. Null for other ports.
const char* serial_port_path(int port);
// Names the device file of COM port 1 or 2 over the environment (the command line's
// choice); an empty path goes back to the environment's.
void set_serial_port_path(int port, const char* path);
// True when the port's path is the default one (neither chosen nor set in its variable).
bool serial_port_is_default(int port);

}  // namespace peltra
