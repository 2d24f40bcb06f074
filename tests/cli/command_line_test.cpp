/*
 * Checks the command-line parser: words go in as a shell would hand them over, and the parsed
 * fields or the error text come out. All tests but the one of the usage text go through parse,
 * which builds an argv and returns success, fields and error together. The tables of bad input
 * compare the whole message and go on through their rows, naming the one that failed. The
 * PELTRA_COM variables are state shared by the whole process, so the tests that set them also
 * clear them.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace peltra {
namespace {

// One run's outcome in one value, so that a table row can check ok and error together, and a good
// command line that is refused can print why.
struct Parsed {
    bool ok;
    CommandLine line;
    std::string error;
};

// Takes the words by value because argv points into their characters: the copies belong to this
// call, can be handed over as writable char*, and last until the parser has returned.
Parsed parse(std::vector<std::string> words) {
    // The program's name goes in front as argv[0] before any pointer is taken: a later insert
    // could move the strings and leave argv dangling.
    words.insert(words.begin(), "peltra");
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    // The closing null is not counted, as in main: {"--help"} gives an argc of 2 and three
    // pointers.
    argv.push_back(nullptr);
    Parsed parsed;
    parsed.ok =
        parse_command_line(static_cast<int>(words.size()), argv.data(), parsed.line, parsed.error);
    return parsed;
}

TEST(CommandLine, NoArgumentsIsTheFullScreenProgram) {
    // Here argc is 1, the name alone, which is a valid command line and no missing command.
    Parsed parsed = parse({});
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(parsed.line.command, Command::full_screen);
    EXPECT_EQ(parsed.line.com1, "");
    EXPECT_EQ(parsed.line.com2, "");
}

// The full-screen program and list-ports, which marks the ports they configure.
TEST(CommandLine, PortOptionsOfTheFullScreenProgramAndListPorts) {
    for (Command command : {Command::full_screen, Command::list_ports}) {
        // One value is the next word, the other follows an '=', and com2 comes before com1, so
        // neither spelling nor order may decide which field is filled.
        std::vector<std::string> words{"--com2", "/dev/ttyUSB1", "--com1=/dev/ttyUSB0"};
        // Position 2 is just after the value of --com2, so the command stands between two options.
        // At position 1 it would itself be taken as that value.
        if (command == Command::list_ports) words.insert(words.begin() + 2, "list-ports");
        Parsed parsed = parse(words);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        EXPECT_EQ(parsed.line.command, command);
        EXPECT_EQ(parsed.line.com1, "/dev/ttyUSB0");
        EXPECT_EQ(parsed.line.com2, "/dev/ttyUSB1");
        EXPECT_EQ(parsed.line.file, "");
    }
}

TEST(CommandLine, HelpAndVersion) {
    EXPECT_EQ(parse({"--help"}).line.command, Command::help);
    EXPECT_EQ(parse({"-h"}).line.command, Command::help);
    // Help wins over the FILE this command lacks, so asking for it is no usage error.
    EXPECT_EQ(parse({"upload-eeprom", "--help"}).line.command, Command::help);
    EXPECT_EQ(parse({"--version"}).line.command, Command::version);
}

TEST(CommandLine, EachCommandTakesItsFile) {
    struct Case {
        const char* name;
        Command command;
    } cases[] = {
        {"download-program", Command::download_program},
        {"download-eeprom", Command::download_eeprom},
        {"upload-buttons", Command::upload_buttons},
        {"upload-eeprom", Command::upload_eeprom},
    };
    for (const Case& c : cases) {
        // The directory and the mixed case must come back unchanged: the parser hands on the path
        // as typed.
        Parsed parsed = parse({c.name, "dir/Image.cve"});
        ASSERT_TRUE(parsed.ok) << c.name << ": " << parsed.error;
        EXPECT_EQ(parsed.line.command, c.command) << c.name;
        EXPECT_EQ(parsed.line.file, "dir/Image.cve") << c.name;
        // A transfer without --port parses, and port() is then empty.
        EXPECT_EQ(parsed.line.port(), "") << c.name;
    }
}

TEST(CommandLine, OptionsBeforeOrAfterTheOperands) {
    // The value of --port comes before the command and must not be mistaken for it, and --verify
    // must still be seen after the FILE.
    Parsed parsed = parse({"--port", "/dev/ttyUSB0", "download-eeprom", "IMAGE.CVE", "--verify"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.line.command, Command::download_eeprom);
    EXPECT_EQ(parsed.line.file, "IMAGE.CVE");
    EXPECT_EQ(parsed.line.port(), "/dev/ttyUSB0");
    EXPECT_TRUE(parsed.line.verify);
}

// Both downloads and their dry runs take --strict.
TEST(CommandLine, StrictGoesWithTheDownloads) {
    // Shows that strict is off by default, so the true values below come from the option.
    EXPECT_FALSE(parse({"download-eeprom", "E.CVE"}).line.strict);
    for (const char* command : {"download-program", "download-eeprom"}) {
        for (const char* with : {"--verify", "--dry-run"}) {
            Parsed parsed = parse({command, "F", "--strict", with});
            ASSERT_TRUE(parsed.ok) << command << " " << with << ": " << parsed.error;
            EXPECT_TRUE(parsed.line.strict);
        }
    }
}

TEST(CommandLine, UploadOptions) {
    // The button is compared as text: 007 keeps its zeros, since the digits are sent to the device
    // as typed.
    Parsed parsed = parse({"upload-buttons", "B.CVX", "--button", "007", "--force"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.line.button, "007");
    EXPECT_TRUE(parsed.line.force);
    EXPECT_TRUE(parse({"upload-eeprom", "E.CVE", "--force"}).line.force);
}

TEST(CommandLine, UsageErrorsSayWhatIsWrong) {
    // Each row holds a command line and the one message it must give. Among the less obvious ones,
    // a number of 20 digits is refused although it holds nothing but digits. In E%%p.CVE the %p
    // belongs to an escaped percent sign and does not count as the port's name. Two ports in
    // different directories clash when their last path part is the same, as both would then save
    // to ttyUSB0.CVX.
    struct Case {
        std::vector<std::string> words;
        const char* error;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"upload-eeprom", "E.CVE", "--port"}, "--port needs a value"},
        {{"--com1"}, "--com1 needs a value"},
        {{"flash", "E.CVE"}, "unknown command 'flash'"},
        {{"download-eeprom"}, "download-eeprom needs a FILE"},
        {{"download-eeprom", "A.CVE", "B.CVE"}, "unexpected argument 'B.CVE'"},
        {{"upload-eeprom", "E.CVE", "--verify"},
         "--verify goes with download-program and download-eeprom only"},
        {{"upload-buttons", "B.CVX", "--dry-run"},
         "--dry-run goes with download-program and download-eeprom only"},
        {{"download-program", "P.CVX", "--dry-run", "--verify"},
         "--dry-run sends nothing, so there is nothing to --verify"},
        {{"upload-eeprom", "E.CVE", "--only-changed"},
         "--only-changed goes with download-program and download-eeprom only"},
        {{"download-eeprom", "E.CVE", "--only-changed", "--dry-run"},
         "--dry-run opens no port, so it cannot tell what --only-changed would leave out"},
        {{"download-program", "P.CVX", "--force"},
         "--force goes with upload-buttons and upload-eeprom only"},
        {{"upload-eeprom", "E.CVE", "--button", "3"}, "--button goes with upload-buttons only"},
        {{"upload-buttons", "B.CVX", "--button", "-1"},
         "--button needs a button number (digits), not '-1'"},
        {{"upload-buttons", "B.CVX", "--button", "1 2"},
         "--button needs a button number (digits), not '1 2'"},
        {{"upload-buttons", "B.CVX", "--button", "12345678901234567890"},
         "--button needs a button number (digits), not '12345678901234567890'"},
        {{"--port", "/dev/ttyUSB0"},
         "--port goes with a command; the full-screen program takes --com1 and --com2"},
        {{"list-ports", "--port", "/dev/ttyUSB0"},
         "--port goes with a transfer; list-ports takes --com1 and --com2"},
        {{"list-ports", "ttyUSB0"}, "unexpected argument 'ttyUSB0'"},
        {{"list-ports", "--verify"},
         "--verify goes with download-program and download-eeprom only"},
        {{"upload-eeprom", "E.CVE", "--strict"},
         "--strict goes with download-program and download-eeprom only"},
        {{"--json"}, "--json goes with a command"},
        {{"upload-eeprom", "-", "--json"},
         "--json and an upload to - would both write to standard output"},
        {{"download-eeprom", "E.CVE", "--port", "a", "--port", "b", "--dry-run"},
         "--dry-run opens no port: give --port once at most"},
        {{"upload-eeprom", "E.CVE", "--port", "/dev/ttyUSB0", "--port", "/dev/ttyUSB1"},
         "with several ports, an upload's FILE needs %p, the port's name: E.CVE"},
        {{"upload-eeprom", "E%%p.CVE", "--port", "/dev/ttyUSB0", "--port", "/dev/ttyUSB1"},
         "with several ports, an upload's FILE needs %p, the port's name: E%%p.CVE"},
        {{"upload-buttons", "%p.CVX", "--port", "/dev/ttyUSB0", "--port", "/tmp/ttyUSB0"},
         "two ports would save to one file, ttyUSB0.CVX"},
        {{"download-eeprom", "E.CVE", "--port", "/dev/ttyUSB0", "--port", "socket://box"},
         "--port 'socket://box': no port number after the host"},
    };
    for (const Case& c : cases) {
        Parsed parsed = parse(c.words);
        EXPECT_FALSE(parsed.ok) << c.error;
        // The whole text is compared, so a message reworded in the parser has to be changed here
        // too.
        EXPECT_EQ(parsed.error, c.error);
    }
}

TEST(CommandLine, NetworkPortsGoWhereADeviceGoes) {
    // The colons and the %eth0 zone inside the brackets belong to the IPv6 address; only the colon
    // after the bracket starts the port number.
    Parsed parsed = parse(
        {"--com1", "rfc2217://plant-room.example:2001", "--com2", "socket://[fe80::1%eth0]:4001"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.line.com1, "rfc2217://plant-room.example:2001");
    parsed = parse({"upload-eeprom", "E.CVE", "--port", "socket://192.0.2.7:4001"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.line.port(), "socket://192.0.2.7:4001");
}

// A malformed network port is a usage error naming where it came from and what is wrong,
// from an option or from the environment; a variable the run does not use is not looked at.
TEST(CommandLine, MalformedNetworkPortsAreUsageErrors) {
    // A null com1_variable leaves the environment alone, so the fault is in the words; otherwise
    // the words are in order and the fault comes from PELTRA_COM1.
    struct Case {
        std::vector<std::string> words;
        const char* com1_variable;
        const char* error;
    } cases[] = {
        {{"--com1", "rfc2217://box"},
         nullptr,
         "--com1 'rfc2217://box': no port number after the host"},
        {{"--com2", "socket://:4001"}, nullptr, "--com2 'socket://:4001': no host"},
        {{"upload-eeprom", "E.CVE", "--port", "telnet://box:23"},
         nullptr,
         "--port 'telnet://box:23': unknown kind of port (rfc2217://HOST:PORT or "
         "socket://HOST:PORT)"},
        {{"download-eeprom", "E.CVE", "--port", "rfc2217://box:70000"},
         nullptr,
         "--port 'rfc2217://box:70000': '70000' is no port number (1-65535)"},
        {{},
         "rfc2217://fe80::1:2001",
         "PELTRA_COM1 'rfc2217://fe80::1:2001': an IPv6 address "
         "goes in brackets: [ADDRESS]:PORT"},
        {{"upload-eeprom", "E.CVE"},
         "socket://[::1:4001",
         "PELTRA_COM1 'socket://[::1:4001': no ']' after the IPv6 address"},
        // One slash: a mistyped network port, not a device.
        {{"download-eeprom", "E.CVE", "--port", "rfc2217:/127.0.0.1:5"},
         nullptr,
         "--port 'rfc2217:/127.0.0.1:5': not a well-formed network port (rfc2217://HOST:PORT or "
         "socket://HOST:PORT); a local device of that name is ./rfc2217:/127.0.0.1:5"},
        {{"--com2", "Socket:box:1"},
         nullptr,
         "--com2 'Socket:box:1': not a well-formed network port (rfc2217://HOST:PORT or "
         "socket://HOST:PORT); a local device of that name is ./Socket:box:1"},
    };
    for (const Case& c : cases) {
        if (c.com1_variable) setenv("PELTRA_COM1", c.com1_variable, 1);
        Parsed parsed = parse(c.words);
        // Cleared before the checks and for every row, set or not, so that a value from one row
        // cannot reach the next.
        unsetenv("PELTRA_COM1");
        EXPECT_FALSE(parsed.ok) << c.error;
        EXPECT_EQ(parsed.error, c.error);
    }
    // The same kind of malformed value as above, but --port names the port here, so the variable
    // is not consulted and parsing succeeds.
    setenv("PELTRA_COM1", "socket://box", 1);
    EXPECT_TRUE(parse({"upload-eeprom", "E.CVE", "--port", "/dev/ttyUSB0"}).ok);
    unsetenv("PELTRA_COM1");
}

// list-ports looks at both ports, however each was given; a dry run opens no port, so the
// environment's cannot stop it, while a port it was given is still read.
TEST(CommandLine, EachRunLooksAtThePortsItUses) {
    // Every row puts the same malformed port in one variable, so the result tells whether the run
    // looked at it. The last row passes because a transfer without --port falls back on
    // PELTRA_COM1, not on PELTRA_COM2.
    struct Case {
        std::vector<std::string> words;
        const char* variable;
        const char* error;  // empty: parsed
    } cases[] = {
        {{"list-ports"},
         "PELTRA_COM2",
         "PELTRA_COM2 'socket://box': no port number after the host"},
        {{"list-ports"},
         "PELTRA_COM1",
         "PELTRA_COM1 'socket://box': no port number after the host"},
        {{"download-program", "P.CVX", "--dry-run"}, "PELTRA_COM1", ""},
        {{"download-eeprom", "E.CVE", "--dry-run"}, "PELTRA_COM1", ""},
        {{"download-eeprom", "E.CVE", "--dry-run", "--port", "socket://box"},
         "PELTRA_COM2",
         "--port 'socket://box': no port number after the host"},
        {{"download-eeprom", "E.CVE"}, "PELTRA_COM2", ""},
    };
    for (const Case& c : cases) {
        setenv(c.variable, "socket://box", 1);
        Parsed parsed = parse(c.words);
        unsetenv(c.variable);
        // An empty error in the row means that parsing must succeed, so one loop serves both
        // outcomes. Reading words[0] needs at least one word in each row, which the table above,
        // with its empty command line, would not give.
        EXPECT_EQ(parsed.ok, *c.error == '\0') << c.words[0] << " " << c.variable;
        EXPECT_EQ(parsed.error, c.error);
    }
}

// Every --port is kept, in order; what a command on several ports hands on to each port's
// command is every other option as given, whichever way it was spelt.
TEST(CommandLine, SeveralPortsAndTheOptionsHandedOn) {
    Parsed parsed = parse({"download-eeprom", "--verify", "E.CVE", "--port", "/dev/ttyUSB0",
                           "--json", "--port=rfc2217://[::1]:2001", "--com1=/dev/ttyS4"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    // Order counts in this comparison, and port() below gives the first of the two.
    EXPECT_EQ(parsed.line.ports,
              (std::vector<std::string>{"/dev/ttyUSB0", "rfc2217://[::1]:2001"}));
    EXPECT_EQ(parsed.line.port(), "/dev/ttyUSB0");
    EXPECT_TRUE(parsed.line.json);
    // The joined --com1=/dev/ttyS4 comes back as two words. The command, its FILE, --port and
    // --json are left out.
    EXPECT_EQ(parsed.line.forwarded,
              (std::vector<std::string>{"--verify", "--com1", "/dev/ttyS4"}));
    // The %p is needed for this to parse: with two ports, an upload to a plain name is a usage
    // error.
    parsed = parse({"upload-buttons", "B-%p.CVX", "--port", "a", "--port", "b", "--button", "3"});
    ASSERT_TRUE(parsed.ok) << parsed.error;
    EXPECT_EQ(parsed.line.forwarded, (std::vector<std::string>{"--button", "3"}));
    EXPECT_TRUE(parse({"list-ports", "--json"}).line.json);
    // Here "-" is accepted with --json, while the same pair is refused for an upload, whose file
    // would share standard output with the JSON. Without --json the upload may use it, as the next
    // line shows.
    EXPECT_TRUE(parse({"download-eeprom", "-", "--json"}).ok);
    EXPECT_TRUE(parse({"upload-eeprom", "-"}).ok);
}

TEST(CommandLine, UsageNamesEveryCommandAndOption) {
    std::string usage = usage_text;
    // The words are searched for exactly, spaces included: the two spaces in "download-eeprom
    // FILE" are the column alignment, so realigning the usage text fails the test. The list is
    // kept by hand, and a new command or option is checked only once it is added here.
    for (const char* word : {"download-program FILE",
                             "download-eeprom  FILE",
                             "upload-buttons   FILE",
                             "upload-eeprom    FILE",
                             "list-ports",
                             "--com1 DEVICE",
                             "--com2 DEVICE",
                             "--port DEVICE",
                             "--verify",
                             "--strict",
                             "--only-changed",
                             "--button N",
                             "--force",
                             "--json",
                             "%p",
                             "--help",
                             "--version",
                             "130 after SIGINT, 143 after SIGTERM",
                             "rfc2217://HOST:PORT",
                             "socket://HOST:PORT"}) {
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    }
}

}  // namespace
}  // namespace peltra
