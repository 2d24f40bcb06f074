// The command line of corvane-sim.
#pragma once

#include <string>
#include <vector>

#include "corvane/device.h"

namespace corvane {

struct SimOptions {
    DeviceOptions device;
    std::string link_path;    // symlink to the pty; empty: none
    std::string eeprom_path;  // initial EEPROM image (Intel HEX); empty: the default pattern
    std::string state_path;   // memory loaded at start and saved at the end; empty: none
    bool help = false;        // --help: the usage, and nothing else is done
    bool version = false;     // --version: the version line, and nothing else is done
};

// Fills options from argv; false with error set on a bad command line.
bool parse_sim_options(const std::vector<std::string>& args, SimOptions& options,
                       std::string& error);

extern const char* const sim_usage;
// "corvane-sim" and the version of the PELTRA it comes with, one line.
extern const char* const sim_version;

}  // namespace corvane
