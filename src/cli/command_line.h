// The command line: the full-screen program with its port options, or one transfer as a
// command for scripts, or the list of serial ports, or --help / --version.
#pragma once

#include <string>
#include <vector>

namespace peltra {

enum class Command {
    full_screen,
    help,
    version,
    list_ports,
    download_program,
    download_eeprom,
    upload_buttons,
    upload_eeprom,
};

struct CommandLine {
    Command command = Command::full_screen;
    std::string file;                // the transfer's FILE, a path taken as given
    std::vector<std::string> ports;  // every --port, in order
    std::string com1;                // --com1 / --com2; empty: the environment's or the default
    std::string com2;
    std::string button;  // --button as typed (digits only); empty: all buttons
    bool verify = false;
    bool only_changed = false;  // a download sends only what the device does not hold yet
    bool dry_run = false;       // a download's file checked and summed up; no port, nothing sent
    bool strict = false;        // a download's file with warnings is refused as with errors
    bool force = false;
    bool json = false;  // the reports as JSON Lines on stdout, the human text on stderr
    // The options other than --port and --json, as "--name" and its value: what a command
    // on several ports hands on to the command it runs on each.
    std::vector<std::string> forwarded;

    // The first --port; empty when none was given.
    const std::string& port() const;
    // The port a command on one port uses: the first --port, else COM1's device.
    std::string command_port() const;
};

// Fills line from the arguments. False on a usage error, with error holding what is wrong
// in one line (no "peltra: " in front, no line end).
bool parse_command_line(int argc, char* const* argv, CommandLine& line, std::string& error);

// The transfers that send a file to the device, and those that save what it holds.
bool is_download(Command command);
bool is_upload(Command command);

// The command's name as typed ("download-eeprom"); empty for those without one.
const char* command_name(Command command);

// The usage text for --help.
extern const char* const usage_text;

}  // namespace peltra
