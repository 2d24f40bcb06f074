/*
 * Turns the arguments into a CommandLine, or into a one-line usage error. The work has two stages,
 * because options may stand before the command they belong to: a getopt_long scan stores each
 * option and notes that it was given, then the operands name the command and the combination is
 * judged. Port names and files are checked last, when it is known which of them the run uses. The
 * scan keeps its position and the current value in the globals optind and optarg, so helpers that
 * read them must run before the next getopt_long call.
 */
#include "cli/command_line.h"

#include <getopt.h>

#include <cstdlib>
#include <cstring>

#include "cli/port_files.h"
#include "platform/network/network_address.h"
#include "platform/serial/port_paths.h"

namespace peltra {

// The text holds %p and %% to be shown literally, so it must be printed as data and never passed
// as a printf format.
const char* const usage_text =
    "Usage:\n"
    "  peltra [--com1 DEVICE] [--com2 DEVICE]\n"
    "  peltra download-program FILE [--port DEVICE]... [--verify | --dry-run] [--strict]\n"
    "                               [--only-changed] [--json]\n"
    "  peltra download-eeprom  FILE [--port DEVICE]... [--verify | --dry-run] [--strict]\n"
    "                               [--only-changed] [--json]\n"
    "  peltra upload-buttons   FILE [--port DEVICE]... [--button N] [--force] [--json]\n"
    "  peltra upload-eeprom    FILE [--port DEVICE]... [--force] [--json]\n"
    "  peltra list-ports [--com1 DEVICE] [--com2 DEVICE] [--json]\n"
    "  peltra --help | --version\n"
    "\n"
    "Without a command, the full-screen program talks to the Corvane on COM1 or COM2.\n"
    "Each command runs one transfer without the full screen and ends with an exit status.\n"
    "\n"
    "Commands:\n"
    "  download-program FILE  send a button program (text of BTN, MASK, SECTOR clauses)\n"
    "  download-eeprom FILE   send an EEPROM image (Intel HEX records)\n"
    "  upload-buttons FILE    save the button program of one button or of all\n"
    "  upload-eeprom FILE     save the EEPROM as Intel HEX records\n"
    "  list-ports             the serial ports here: what each is, and whether it is free\n"
    "\n"
    "Options:\n"
    "  --com1 DEVICE   COM1's device, over $PELTRA_COM1 (default /dev/ttyS0)\n"
    "  --com2 DEVICE   COM2's device, over $PELTRA_COM2 (default /dev/ttyS1)\n"
    "  --port DEVICE   the device a command uses (default: COM1's); given more than once,\n"
    "                  the command runs on every one at the same time, and an upload's\n"
    "                  FILE holds %p, the port's name (%% is a %)\n"
    "                  a DEVICE may be across the network: rfc2217://HOST:PORT (telnet, the\n"
    "                  line set by PELTRA) or socket://HOST:PORT (raw, the server's settings)\n"
    "  --verify        after a download, read back what the file defined and compare\n"
    "  --dry-run       check a download's FILE and say what would be sent; no port\n"
    "  --strict        a download's warnings count as errors: exit 2, nothing sent\n"
    "  --only-changed  a download reads back what the device holds first and sends only\n"
    "                  what differs: EEPROM records by 32-byte block, buttons whole\n"
    "                  (masks and sectors are always sent)\n"
    "  --button N      upload-buttons: only button N\n"
    "  --force         an upload may replace an existing FILE\n"
    "  --json          the command's events as JSON Lines on stdout, one object a line;\n"
    "                  the human text then goes to stderr\n"
    "  -h, --help      this text\n"
    "  --version       the version\n"
    "\n"
    "A FILE of - is standard input for a download, standard output for an upload.\n"
    "\n"
    "Exit status: 0 done (on every port); 1 the device or the line failed (on any port);\n"
    "2 usage or a local file problem; 130 after SIGINT, 143 after SIGTERM, 129 after SIGHUP.\n";

namespace {

struct CommandName {
    const char* name;
    Command command;
};
// Read in both directions: take_command goes from name to value, command_name from value to name.
// The full screen, help and version have no entry, so they cannot be typed as a command word and
// their name comes out empty.
constexpr CommandName command_names[] = {
    {"list-ports", Command::list_ports},           {"download-program", Command::download_program},
    {"download-eeprom", Command::download_eeprom}, {"upload-buttons", Command::upload_buttons},
    {"upload-eeprom", Command::upload_eeprom},
};

enum Option {
    // Starting above the range of a character keeps the codes of long options apart from 'h' and
    // from the ':' and '?' that getopt_long returns for errors.
    com1 = 256,
    com2,
    port,
    verify,
    dry_run,
    button,
    force,
    version,
    strict,
    only_changed,
    json
};
// getopt_long needs the all-null entry to find the end. It also accepts unambiguous beginnings, so
// --dry works as --dry-run, while --ver fails because it fits both --version and --verify; a new
// option can make a short form ambiguous.
constexpr option long_options[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, version},
    {"com1", required_argument, nullptr, com1},
    {"com2", required_argument, nullptr, com2},
    {"port", required_argument, nullptr, port},
    {"verify", no_argument, nullptr, verify},
    {"dry-run", no_argument, nullptr, dry_run},
    {"button", required_argument, nullptr, button},
    {"force", no_argument, nullptr, force},
    {"strict", no_argument, nullptr, strict},
    {"only-changed", no_argument, nullptr, only_changed},
    {"json", no_argument, nullptr, json},
    {nullptr, 0, nullptr, 0},
};

// Which options were given, to be checked against the command once it is known.
struct Given {
    // There are no flags for --com1 and --com2, because check_options refuses them with no
    // command.
    bool port = false, verify = false, dry_run = false, button = false, force = false,
         strict = false, only_changed = false, json = false;
};

bool only_digits(const std::string& text) {
    // Signs and spaces are refused along with letters, while leading zeros pass. Up to 19 digits
    // are allowed, and any such number fits an unsigned 64-bit integer. Whether the button exists
    // is not decided here.
    if (text.empty() || text.size() > 19) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The option that getopt_long stopped at, as the user typed it.
std::string offending(char* const* argv) {
    return argv[optind - 1];
}

// One option; false with error set when it is wrong.
bool take_option(int code, char* const* argv, CommandLine& line, Given& given, std::string& error) {
    // A repeated --com1, --com2 or --button replaces the earlier value; --port alone adds to a
    // list. Most cases set a flag in given as well, since nothing can be said yet about whether
    // the option suits the command.
    switch (code) {
        case 'h':
            line.command = Command::help;
            return true;
        case version:
            line.command = Command::version;
            return true;
        case com1:
            line.com1 = optarg;
            return true;
        case com2:
            line.com2 = optarg;
            return true;
        case port:
            line.ports.push_back(optarg);
            given.port = true;
            return true;
        case json:
            line.json = given.json = true;
            return true;
        case verify:
            line.verify = given.verify = true;
            return true;
        case dry_run:
            line.dry_run = given.dry_run = true;
            return true;
        case button:
            line.button = optarg;
            given.button = true;
            if (only_digits(line.button)) return true;
            error = "--button needs a button number (digits), not '" + line.button + "'";
            return false;
        case force:
            line.force = given.force = true;
            return true;
        case strict:
            line.strict = given.strict = true;
            return true;
        case only_changed:
            line.only_changed = given.only_changed = true;
            return true;
        // Returned for a missing value because the short-option string begins with a colon;
        // without that colon the case would arrive as '?' and be called an unknown option.
        case ':':
            error = offending(argv) + " needs a value";
            return false;
        default:
            error = "unknown option '" + offending(argv) + "'";
            return false;
    }
}

bool take_command(const char* name, CommandLine& line, std::string& error) {
    for (const CommandName& known : command_names) {
        // Command names must match in full, unlike long options, which may be shortened.
        if (std::strcmp(name, known.name) == 0) {
            line.command = known.command;
            return true;
        }
    }
    error = "unknown command '" + std::string(name) + "'";
    return false;
}

// The options that belong to some commands only.
bool check_options(const CommandLine& line, const Given& given, std::string& error) {
    // Only the first rule that applies is reported. Mismatches with the command come before
    // clashes between two options for --verify and --dry-run: an upload given both is told that
    // --verify belongs to downloads, not that the two exclude each other.
    if (given.port && line.command == Command::full_screen) {
        error = "--port goes with a command; the full-screen program takes --com1 and --com2";
    } else if (given.port && line.command == Command::list_ports) {
        error = "--port goes with a transfer; list-ports takes --com1 and --com2";
    } else if (given.verify && !is_download(line.command)) {
        error = "--verify goes with download-program and download-eeprom only";
    } else if (given.dry_run && !is_download(line.command)) {
        error = "--dry-run goes with download-program and download-eeprom only";
    } else if (given.strict && !is_download(line.command)) {
        error = "--strict goes with download-program and download-eeprom only";
    } else if (given.dry_run && given.verify) {
        error = "--dry-run sends nothing, so there is nothing to --verify";
    } else if (given.only_changed && !is_download(line.command)) {
        error = "--only-changed goes with download-program and download-eeprom only";
    } else if (given.dry_run && given.only_changed) {
        error = "--dry-run opens no port, so it cannot tell what --only-changed would leave out";
    } else if (given.button && line.command != Command::upload_buttons) {
        error = "--button goes with upload-buttons only";
    } else if (given.force && !is_upload(line.command)) {
        error = "--force goes with upload-buttons and upload-eeprom only";
    } else if (given.json && line.command == Command::full_screen) {
        error = "--json goes with a command";
    } else if (given.json && is_upload(line.command) && line.file == "-") {
        error = "--json and an upload to - would both write to standard output";
    } else if (line.ports.size() > 1 && given.dry_run) {
        error = "--dry-run opens no port: give --port once at most";
    }
    // Success is read from error itself, so the caller has to pass it in empty.
    return error.empty();
}

// A port name where a device goes: the option's, else the environment's.
struct PortName {
    // Names the option or variable the name came from, so that the error message points at the
    // place to correct.
    const char* source;
    std::string name;
    bool from_environment = false;
};

PortName port_name(const char* option, const std::string& given, const char* variable) {
    // An option given with an empty value counts as not given, and the environment is consulted.
    if (!given.empty()) return {option, given};
    const char* configured = std::getenv(variable);
    // An unset variable gives an empty name, still marked as coming from the environment.
    return {variable, configured ? configured : "", true};
}

// A network port that cannot be parsed is a usage error, whichever way it was given; only
// the ports the run will use are looked at. The full screen and list-ports use both; a
// transfer one; a dry run none, so the environment it inherits cannot stop it.
bool check_port_names(const CommandLine& line, std::string& error) {
    PortName names[2] = {port_name("--com1", line.com1, "PELTRA_COM1"),
                         port_name("--com2", line.com2, "PELTRA_COM2")};
    // Help and version have returned before this point, so anything else here is one of the four
    // transfers.
    bool transfer = line.command != Command::full_screen && line.command != Command::list_ports;
    // With --port, a transfer does not use COM1, so a bad COM1 name from the option or the
    // environment must not stop it.
    if (transfer && !line.port().empty()) names[0] = {"--port", line.port()};
    int used = transfer ? 1 : 2;
    for (int i = 0; i < used; ++i) {
        std::string what;
        // Only inherited names are skipped. In a dry run a malformed network port in PELTRA_COM1
        // is ignored, while the same text typed after --com1 is still an error.
        if (line.dry_run && names[i].from_environment) continue;
        if (!check_port_name(names[i].name, what)) {
            error = std::string(names[i].source) + " " + what;
            return false;
        }
    }
    // The loop above looks at no --port beyond the first, so the others are checked here, before a
    // run on several ports begins.
    for (const std::string& port : line.ports) {
        std::string what;
        if (!check_port_name(port, what)) {
            error = "--port " + what;
            return false;
        }
    }
    return true;
}

bool take_operands(int count, char* const* operands, CommandLine& line, std::string& error) {
    // With no operands the command keeps its default, the full screen.
    if (count == 0) return true;
    if (!take_command(operands[0], line, error)) return false;
    // Counts the command word itself, so operands[wanted] is the first one too many:
    // "download-eeprom a.hex b" has 3 operands where 2 are wanted, and the error names b.
    int wanted = line.command == Command::list_ports ? 1 : 2;  // the command, and its FILE
    if (count < wanted) {
        error = std::string(operands[0]) + " needs a FILE";
        return false;
    }
    if (count > wanted) {
        error = "unexpected argument '" + std::string(operands[wanted]) + "'";
        return false;
    }
    if (wanted == 2) line.file = operands[1];
    return true;
}

// What a command on several ports gives the command it runs on each: every option but the
// ports and --json, which it sets itself.
void keep_forwarded(int code, CommandLine& line) {
    // Runs in the same step as take_option, while optarg still belongs to this option.
    if (code == port || code == json) return;
    for (const option& known : long_options) {
        if (known.name == nullptr || known.val != code) continue;
        // The full name from the table is stored, even if the user shortened it, with its value as
        // a separate word. For example, "--port X --button 3 --force" leaves --button, 3 and
        // --force.
        line.forwarded.push_back(std::string("--") + known.name);
        if (known.has_arg == required_argument) line.forwarded.push_back(optarg);
        return;
    }
}

}  // namespace

bool is_download(Command command) {
    return command == Command::download_program || command == Command::download_eeprom;
}

bool is_upload(Command command) {
    return command == Command::upload_buttons || command == Command::upload_eeprom;
}

const std::string& CommandLine::port() const {
    // Static, so that the returned reference stays valid after the call. In the other case the
    // reference leads into ports and lasts only until that list changes.
    static const std::string none;
    return ports.empty() ? none : ports.front();
}

std::string CommandLine::command_port() const {
    return ports.empty() ? serial_port_path(1) : ports.front();
}

const char* command_name(Command command) {
    for (const CommandName& known : command_names) {
        if (known.command == command) return known.name;
    }
    return "";
}

bool parse_command_line(int argc, char* const* argv, CommandLine& line, std::string& error) {
    // Starting from defaults lets a caller reuse the same object without options left from an
    // earlier parse.
    line = CommandLine{};
    error.clear();
    Given given;
    // For glibc, 0 also resets the hidden state of the scan, such as the reordering of operands,
    // which setting 1 would not.
    optind = 0;  // a fresh scan, also when called again
    opterr = 0;  // the messages are ours
    int code;
    // Operands are moved behind the options as the scan goes, so options may follow the FILE. A
    // lone - is an operand, which is what lets it stand for standard input or output.
    while ((code = getopt_long(argc, argv, ":h", long_options, nullptr)) != -1) {
        if (!take_option(code, argv, line, given, error)) return false;
        keep_forwarded(code, line);
        // The rest is left unread: "--help --bogus" succeeds, while "--bogus --help" fails at its
        // first word. Operands and port names are not checked either, so a bad environment cannot
        // block the help text.
        if (line.command == Command::help || line.command == Command::version) return true;
    }
    // The order matters, and the first failure ends the chain. take_operands must come first,
    // because the later checks depend on the command and the FILE it sets.
    return take_operands(argc - optind, argv + optind, line, error) &&
           check_options(line, given, error) && check_port_names(line, error) &&
           check_port_files(line, error);
}

}  // namespace peltra
