/*
 * Turns the command line of corvane-sim into SimOptions. parse_sim_options walks the arguments
 * once, settles the options with no value or with two itself and passes those with one value to
 * take_value. The slow fault is only noted on the way, since its delay depends on whether another
 * option was given, and is worked out after the last argument. On a fault the options read so far
 * stay set, so the caller must not use them after false.
 */
#include "sim_options.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <string_view>

namespace corvane {

// The defaults named here are set elsewhere and must be changed together with them: 12 buttons and
// 20 ms in DeviceOptions, 3000 ms for slow at the end of parse_sim_options.
const char* const sim_usage =
    "usage: corvane-sim [--link PATH] [--buttons N] [--eeprom FILE.hex] [--baud N]\n"
    "                   [--reply-delay-ms N] [--fault MODE [N]]\n"
    "                   [--storing-delay-ms N] [--stuck-byte ADDR] [--state FILE]\n"
    "       corvane-sim --help | -h | --version\n"
    "Serves a simulated Corvane on a pseudo-terminal until SIGTERM or SIGINT.\n"
    "  --link PATH           make PATH a symlink to the pty (for PELTRA_COM1=PATH)\n"
    "  --buttons N           number of buttons, 1 to 9999 (default 12)\n"
    "  --eeprom FILE.hex     initial EEPROM image as Intel HEX (default: fixed pattern)\n"
    "  --baud N              emulate a line of N baud: 10 bits per byte, both ways (default off)\n"
    "  --reply-delay-ms N    wait N ms before each answer\n"
    "  --storing-delay-ms N  wait N ms before the \"Ok\" of a definition (default 20)\n"
    "  --stuck-byte ADDR     the EEPROM byte at ADDR (decimal) keeps its value through loads\n"
    "  --fault MODE          silent: never answer; slow: answer after --reply-delay-ms\n"
    "                        (default 3000); wrong-echo: answer a byte that is not the echo;\n"
    "                        garbled-dump: the dump's third record has a digit changed;\n"
    "                        refuse-record N: each load's Nth data record is answered\n"
    "                        with the error line;\n"
    "                        short-line: the first button stored with two lines or more\n"
    "                        keeps its second line without its last byte\n"
    "  --state FILE          load buttons, sectors and EEPROM from FILE if it exists and\n"
    "                        save them there when stopped\n"
    "  --help, -h            show this and stop\n"
    "  --version             show the version and stop\n";

// PELTRA_VERSION must be a macro that expands to a string literal, as it is joined to its
// neighbours at compile time.
const char* const sim_version = "corvane-sim " PELTRA_VERSION "\n";

namespace {

// Takes plain decimal digits only: a sign, a space, an empty text or trailing characters as in
// "12x" fail, and so does a number too large for 64 bits. value may have changed even when the
// result is false, as with "10000" against a maximum of 9999.
bool to_number(const std::string& text, uint64_t max, uint64_t& value) {
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && ptr == end && value <= max;
}

// The options that take a value, the one argument after them.
const std::string_view valued[] = {
    "--link",           "--eeprom",           "--state", "--buttons",   "--baud",
    "--reply-delay-ms", "--storing-delay-ms", "--fault", "--stuck-byte"};

// What a slow fault needs to know once every option is read.
struct ValueFlags {
    bool slow = false;
    // Tells a delay that was given, even one of 0, from the default of 0.
    bool delay_given = false;
};

// Sets the option name (one of valued) to value; false when the value is not one it takes.
bool take_value(const std::string& name, const std::string& value, SimOptions& options,
                ValueFlags& flags) {
    // A number out of range makes its branch fail; no later branch matches the name, so the chain
    // ends in the final false. That is how "--buttons 0" is refused. The maxima also keep the
    // casts below from losing digits.
    uint64_t number = 0;
    if (name == "--link") {
        options.link_path = value;
    } else if (name == "--eeprom") {
        options.eeprom_path = value;
    } else if (name == "--state") {
        options.state_path = value;
    } else if (name == "--buttons" && to_number(value, 9999, number) && number > 0) {
        options.device.buttons = static_cast<int>(number);
    } else if (name == "--baud" && to_number(value, 10'000'000, number)) {
        options.device.line_baud = static_cast<uint32_t>(number);
    } else if (name == "--reply-delay-ms" && to_number(value, 600'000, number)) {
        options.device.reply_delay_us = number * 1000;
        flags.delay_given = true;
    } else if (name == "--storing-delay-ms" && to_number(value, 600'000, number)) {
        options.device.storing_delay_us = number * 1000;
    } else if (name == "--fault" && value == "silent") {
        options.device.fault = DeviceOptions::Fault::silent;
    } else if (name == "--fault" && value == "wrong-echo") {
        options.device.fault = DeviceOptions::Fault::wrong_echo;
    } else if (name == "--fault" && value == "garbled-dump") {
        options.device.fault = DeviceOptions::Fault::garbled_dump;
    } else if (name == "--fault" && value == "short-line") {
        options.device.fault = DeviceOptions::Fault::short_line;
    } else if (name == "--stuck-byte" && to_number(value, 32767, number)) {
        options.device.stuck_address = static_cast<int32_t>(number);
    } else if (name == "--fault" && value == "slow") {
        // Slow has no value in DeviceOptions::Fault. It acts through the reply delay alone and so
        // can be combined with another --fault.
        flags.slow = true;
    } else {
        return false;
    }
    return true;
}

}  // namespace

bool parse_sim_options(const std::vector<std::string>& args, SimOptions& options,
                       std::string& error) {
    ValueFlags flags;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& name = args[i];
        if (name == "--help" || name == "-h") {
            // Reading goes on after --help and --version, so a bad argument behind them still
            // makes the whole command line fail.
            options.help = true;
        } else if (name == "--version") {
            // The refuse-record mode is caught before the general case because it takes a second
            // value, which take_value could not see. For "--fault refuse-record 3" i moves on by
            // two here and by one in the loop.
            options.version = true;
        } else if (name == "--fault" && i + 1 < args.size() && args[i + 1] == "refuse-record") {
            uint64_t number = 0;
            if (i + 2 >= args.size() || !to_number(args[i + 2], 1'000'000, number) || number == 0) {
                error = "--fault refuse-record needs a record number from 1";
                return false;
            }
            options.device.refused_record = static_cast<uint32_t>(number);
            i += 2;
        } else if (std::find(std::begin(valued), std::end(valued), name) == std::end(valued)) {
            error = (name.starts_with("-") ? "unknown option " : "unknown argument ") + name;
            return false;
        } else if (i + 1 >= args.size()) {
            error = name + " needs a value";
            return false;
        } else if (!take_value(name, args[++i], options, flags)) {
            // i was already moved on in the condition above, so args[i] is the value and no longer
            // the name.
            error = "bad value for " + name + ": " + args[i];
            return false;
        }
    }
    // Decided here so that the order of options does not matter: "--reply-delay-ms 500 --fault
    // slow" and the reverse both give 500 ms.
    if (flags.slow && !flags.delay_given) options.device.reply_delay_us = 3'000'000;
    return true;
}

}  // namespace corvane
