// corvane-sim on a real pseudo-terminal: started as a process, talked to through its link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../sim_options.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;

// Monotonic time, so setting the wall clock during a test neither stretches nor cuts a wait.
// Nanoseconds are truncated to whole milliseconds: 2 s and 345,678,901 ns give 2345.
uint64_t now_ms() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000 +
           static_cast<uint64_t>(now.tv_nsec) / 1'000'000;
}

// Reads from fd until stop says the text is complete or limit_ms pass.
template <typename Stop>
std::string read_until(int fd, int limit_ms, Stop stop) {
    // Collects everything read so far, because stop judges the whole text and not the latest
    // chunk; a pattern split over two reads is still found. The result can hold more than stop
    // asked for, when one read brings extra bytes, or less, when time runs out, so callers check
    // the text itself.
    std::string text;
    uint64_t end = now_ms() + static_cast<uint64_t>(limit_ms);
    while (!stop(text) && now_ms() < end) {
        pollfd p{fd, POLLIN, 0};
        // A timeout or an interrupted poll goes back to the loop condition, which decides whether
        // time is left.
        if (poll(&p, 1, static_cast<int>(end - now_ms())) <= 0) continue;
        char buffer[4096];
        ssize_t count = read(fd, buffer, sizeof buffer);
        // End of file or a read error ends the wait early. This is how reading the program's
        // output finishes as soon as the program exits, without using up the limit.
        if (count <= 0) break;
        text.append(buffer, static_cast<size_t>(count));
    }
    return text;
}

size_t count_of(const std::string& text, char c) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), c));
}

// Owns one simulator process and the read end of a pipe that carries its output. As a local of a
// test body it is destroyed before TearDown removes the directory, so a test that fails early
// leaves no process behind. A pid_ of -1 means there is no child left to signal or wait for.
class Sim {
  public:
    // in_child runs in the new process before the simulator starts, to change its
    // surroundings (its limits, say).
    explicit Sim(std::vector<std::string> args, void (*in_child)() = nullptr) {
        int out[2];
        EXPECT_EQ(pipe(out), 0);
        pid_ = fork();
        if (pid_ == 0) {
            // Standard output and standard error share the pipe, so a test sees messages from
            // either, but cannot tell which stream they came on.
            dup2(out[1], 1);
            dup2(out[1], 2);
            close(out[0]);
            if (in_child != nullptr) in_child();
            // The pointers lead into the strings of args, the constructor's own copy, which stays
            // alive until execv replaces the process. execv wants pointers to non-const
            // characters, hence the cast, and a null pointer at the end.
            std::vector<char*> argv{const_cast<char*>(CORVANE_SIM_PATH)};
            for (std::string& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(CORVANE_SIM_PATH, argv.data());
            // Reached only when execv fails. _exit leaves without running the test program's exit
            // handlers or flushing its copied stdio buffers a second time; the test then sees
            // status 127.
            _exit(127);
        }
        // The parent has to drop its write end: while it stays open, reading the pipe would never
        // meet end of file, and rest_of_output would last its full 5 seconds.
        close(out[1]);
        output_ = out[0];
    }
    ~Sim() {
        // After stop or wait_exit the child is already reaped and pid_ is -1. The test keeps kill
        // from reaching a process that has since been given the same number, and from being called
        // with -1, which addresses every process it may signal.
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(output_);
    }
    // The first line the program prints.
    std::string first_line() {
        // Besides returning the text, this is how the tests wait for the simulator to be ready:
        // they call it before they open the link.
        return read_until(output_, 5000,
                          [](const std::string& t) { return t.find('\n') != std::string::npos; });
    }
    std::string rest_of_output() {
        // The stop condition is never true, so this reads until the program closes its output by
        // exiting, or for 5 seconds.
        return read_until(output_, 5000, [](const std::string&) { return false; });
    }
    // Sends the signal and returns the exit status.
    int stop(int signal_number = SIGTERM) {
        kill(pid_, signal_number);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        // A death by signal is reported as a shell does, as 128 plus its number: SIGKILL, 9, gives
        // 137. A clean stop is therefore distinguishable from being killed by the signal sent.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // Lets a test signal the process without reaping it, so that its last output can be read
    // before wait_exit.
    pid_t pid() const { return pid_; }
    int wait_exit() {
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

  private:
    pid_t pid_ = -1;
    int output_ = -1;
};

// Gives each test its own temporary directory, with the link and any state file inside, so tests
// running side by side do not meet at one path.
class SimPtyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the unique name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/corvane-sim-test-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        link_ = (dir_ / "com1").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    int open_port() {
        // O_NOCTTY keeps the pseudo-terminal from becoming the test program's controlling
        // terminal. With O_NONBLOCK, waiting is left to poll in read_until, where the time limit
        // applies.
        int fd = open(link_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        EXPECT_GE(fd, 0) << link_;
        return fd;
    }
    void send(int fd, const std::string& bytes) {
        // The bytes must go out in one write; a short one fails the test. A failed ASSERT returns
        // from this helper only, so the calling test carries on.
        ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Sends the greeting and reports whether two line feeds came within 2 seconds.
    bool greeted(int fd) {
        send(fd, "\r\x1b\r");
        std::string answer =
            read_until(fd, 2000, [](const std::string& t) { return count_of(t, '\n') >= 2; });
        // Exactly two: a third line feed arriving in the same read counts as a failure, as does a
        // timeout with fewer.
        return count_of(answer, '\n') == 2;
    }

    // Defines a button (number '=' its one line) and waits for the device's "Ok".
    void define_button(const std::string& definition) {
        int fd = open_port();
        // The literal is split because B is a hexadecimal digit: written together, the escape \x1b
        // would take it in as part of its number.
        send(fd,
             "\x1b"
             "B" +
                 definition + "\r\r");
        // The wait ends at the first lower-case k. The device echoes what it is sent, so a
        // definition holding that letter would end the wait before the answer came.
        read_until(fd, 2000, [](const std::string& t) { return t.find('k') != std::string::npos; });
        close(fd);
    }
    static std::string whole_file(const std::string& path) {
        // A file that cannot be opened reads as an empty string, so a caller that needs the file
        // to exist has to check for content.
        std::ifstream file(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

    fs::path dir_;
    std::string link_;
};

TEST_F(SimPtyTest, AnswersTheGreetingAndRemovesItsLinkOnSigterm) {
    Sim sim({"--link", link_});
    std::string line = sim.first_line();
    EXPECT_NE(line.find("listening on /dev/pts/"), std::string::npos) << line;
    ASSERT_TRUE(fs::is_symlink(link_));
    // Read while the simulator runs, since the link is gone after the stop. The node's change time
    // is taken now too, to recognise it later.
    std::string pty = fs::read_symlink(link_).string();
    struct stat made {};
    ASSERT_EQ(stat(pty.c_str(), &made), 0);

    int fd = open_port();
    EXPECT_TRUE(greeted(fd));
    close(fd);
    // The peer closed; a new one finds the device as usable as before.
    fd = open_port();
    EXPECT_TRUE(greeted(fd));
    close(fd);

    EXPECT_EQ(sim.stop(SIGTERM), 0);
    // symlink_status looks at the link itself. Following it would report a leftover link as absent
    // once its pty is gone.
    EXPECT_FALSE(fs::exists(fs::symlink_status(link_)));
    // The pty went with the program. Tests running beside this one may be given its number
    // again at once: a node of that name made since is another pty.
    struct stat now {};
    bool same_pty = stat(pty.c_str(), &now) == 0 && now.st_ctim.tv_sec == made.st_ctim.tv_sec &&
                    now.st_ctim.tv_nsec == made.st_ctim.tv_nsec;
    EXPECT_FALSE(same_pty) << pty;
}

TEST_F(SimPtyTest, SigintStopsItCleanlyToo) {
    Sim sim({"--link", link_});
    sim.first_line();
    EXPECT_EQ(sim.stop(SIGINT), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link_)));
}

TEST_F(SimPtyTest, ASpaceStopsADumpThatThePeerReadsSlowly) {
    Sim sim({"--link", link_});
    sim.first_line();
    int fd = open_port();
    // Split for the same reason as in define_button: E is a hexadecimal digit too.
    send(fd,
         "\x1b"
         "E\r");
    std::string head =
        read_until(fd, 2000, [](const std::string& t) { return count_of(t, '\n') >= 4; });
    ASSERT_EQ(count_of(head, '\n'), 4u);
    send(fd, " ");
    read_until(fd, 2000, [](const std::string& t) { return count_of(t, '\n') >= 3; });
    // The stop sequence: a space, then wait for silence.
    std::string rest;
    // Each round sends a space and listens for 200 ms; the first silent round ends the loop. The
    // bound of 20 rounds keeps a dump that ignores the spaces from holding the test for more than
    // about 4 seconds.
    for (int round = 0; round < 20; ++round) {
        send(fd, " ");
        std::string more = read_until(fd, 200, [](const std::string&) { return false; });
        rest += more;
        if (more.empty()) break;
    }
    EXPECT_EQ(read_until(fd, 300, [](const std::string&) { return false; }), "");
    // That string is the Intel HEX end-of-file record, the last line of a complete dump, so
    // finding it would mean the dump was not cut short.
    EXPECT_EQ(rest.find(":00000001FF"), std::string::npos) << "the dump ran to its end";
    close(fd);
}

// At 1000 baud a byte takes 10 ms each way: 'A' reaches the device at 10 ms, 'B' behind it
// at 20 ms; the echo of 'B' can have crossed back no sooner than 30 ms after the write.
TEST_F(SimPtyTest, AnEmulatedLineCarriesBytesBothWays) {
    Sim sim({"--link", link_, "--baud", "1000"});
    sim.first_line();
    int fd = open_port();
    // Taken before the write, so delays in scheduling can only lengthen the measured time and
    // never push it below the 30 ms floor.
    uint64_t start = now_ms();
    send(fd, "AB");
    std::string echo =
        read_until(fd, 2000, [](const std::string& t) { return t.find('B') != std::string::npos; });
    EXPECT_EQ(echo, "AB");
    EXPECT_GE(now_ms() - start, 30u);
    close(fd);
}

TEST_F(SimPtyTest, StateIsSavedAtTheEndAndLoadedAtTheStart) {
    std::string state = (dir_ / "state.txt").string();
    {
        Sim sim({"--link", link_, "--state", state, "--storing-delay-ms", "0"});
        sim.first_line();
        define_button("3=HELLO");
        // stop waits for the process to exit, so the state file is complete before the second
        // simulator loads it.
        EXPECT_EQ(sim.stop(), 0);
    }
    Sim sim({"--link", link_, "--state", state});
    sim.first_line();
    int fd = open_port();
    send(fd,
         "\x1b"
         "M\r");
    std::string listing = read_until(
        fd, 2000, [](const std::string& t) { return t.find("Ok\r\n") != std::string::npos; });
    // The whole exchange is compared: the echoed command, the saved button, an empty line and the
    // closing Ok.
    EXPECT_EQ(listing, "M\r\nBTN 3:HELLO\r\n\r\nOk\r\n");
    close(fd);
}

// A disk with no room for a byte, as a file-size limit of 0 makes one: the file opens, no
// write goes in (EFBIG instead of a signal).
void no_room_for_files() {
    // An ignored signal and a resource limit both survive execv, so setting them before it affects
    // the simulator. The limit covers regular files only, so messages still pass through the pipe.
    signal(SIGXFSZ, SIG_IGN);
    rlimit none{0, 0};
    setrlimit(RLIMIT_FSIZE, &none);
}

TEST_F(SimPtyTest, AStateThatCannotBeSavedLeavesTheOldOneAndNoTemporaryFile) {
    std::string state = (dir_ / "state.txt").string();
    {
        Sim sim({"--link", link_, "--state", state, "--storing-delay-ms", "0"});
        sim.first_line();
        define_button("3=HELLO");
        EXPECT_EQ(sim.stop(), 0);
    }
    std::string old_state = whole_file(state);
    // whole_file gives an empty string for a missing file; without this check the later comparison
    // could pass with nothing saved at all.
    ASSERT_NE(old_state.find("HELLO"), std::string::npos);

    Sim sim({"--link", link_, "--state", state, "--storing-delay-ms", "0"}, no_room_for_files);
    sim.first_line();
    define_button("3=GOODBYE");
    // Signalled directly instead of through stop, because the error message is to be read before
    // the process is reaped.
    kill(sim.pid(), SIGTERM);
    std::string output = sim.rest_of_output();
    EXPECT_EQ(sim.wait_exit(), 1);
    EXPECT_NE(output.find("corvane-sim: cannot write " + state + ".tmp: File too large"),
              std::string::npos)
        << output;
    EXPECT_EQ(whole_file(state), old_state);
    EXPECT_FALSE(fs::exists(state + ".tmp"));
}

TEST_F(SimPtyTest, ADamagedStateFileIsNamedNotFatal) {
    std::string state = (dir_ / "state.txt").string();
    std::ofstream(state) << "CORVANE STATE 1\nBTN 3\n|OK\nSECTOR 1,2\n";
    Sim sim({"--link", link_, "--state", state});
    std::string output = sim.rest_of_output();
    EXPECT_EQ(sim.wait_exit(), 1);
    EXPECT_NE(output.find("damaged state file (state line 4: SECTOR FIELDS MISSING)"),
              std::string::npos)
        << output;
    EXPECT_FALSE(fs::exists(fs::symlink_status(link_)));
}

TEST_F(SimPtyTest, ABadEepromImageIsNamed) {
    std::string image = (dir_ / "bad.hex").string();
    std::ofstream(image) << ":0100000041BF\r\n:00000001FF\r\n";
    Sim sim({"--eeprom", image});
    std::string output = sim.rest_of_output();
    EXPECT_EQ(sim.wait_exit(), 1);
    EXPECT_NE(output.find("line 1: BAD CHECKSUM"), std::string::npos) << output;
}

// The version and the usage go to standard output and end the program at once; a wrong
// option is one line on standard error that points at --help.
TEST(SimCommandLine, VersionHelpAndAWrongOption) {
    struct Case {
        std::vector<std::string> args;
        std::string output;  // the whole of it
        int status;
    };
    const Case cases[] = {
        {{"--version"}, "corvane-sim " PELTRA_VERSION "\n", 0},
        {{"--link", "/nonexistent/com1", "--version"}, "corvane-sim " PELTRA_VERSION "\n", 0},
        {{"--help"}, sim_usage, 0},
        {{"-h"}, sim_usage, 0},
        {{"--what"},
         "corvane-sim: unknown option --what (corvane-sim --help lists the options)\n",
         2},
        {{"--baud"},
         "corvane-sim: --baud needs a value (corvane-sim --help lists the options)\n",
         2},
    };
    for (const Case& c : cases) {
        Sim sim(c.args);
        EXPECT_EQ(sim.rest_of_output(), c.output) << c.args[0];
        EXPECT_EQ(sim.wait_exit(), c.status) << c.args[0];
    }
    EXPECT_NE(std::string(sim_usage).find("--version"), std::string::npos);
}

TEST(SimOptions, CommandLine) {
    SimOptions options;
    std::string error;
    ASSERT_TRUE(parse_sim_options(
        {"--buttons", "24", "--baud", "4800", "--fault", "slow", "--link", "/tmp/x"}, options,
        error));
    EXPECT_EQ(options.device.buttons, 24);
    EXPECT_EQ(options.device.line_baud, 4800u);
    EXPECT_EQ(options.device.reply_delay_us, 3'000'000u);
    EXPECT_EQ(options.link_path, "/tmp/x");

    SimOptions stuck;
    ASSERT_TRUE(parse_sim_options({"--stuck-byte", "258"}, stuck, error));
    EXPECT_EQ(stuck.device.stuck_address, 258);

    SimOptions garbled;
    ASSERT_TRUE(parse_sim_options({"--fault", "garbled-dump"}, garbled, error));
    EXPECT_EQ(garbled.device.fault, DeviceOptions::Fault::garbled_dump);
    SimOptions short_line;
    ASSERT_TRUE(parse_sim_options({"--fault", "short-line"}, short_line, error));
    EXPECT_EQ(short_line.device.fault, DeviceOptions::Fault::short_line);

    SimOptions delayed;
    // An explicit delay given after the slow fault replaces the 3 seconds that fault sets: 500 ms
    // become 500,000 microseconds.
    ASSERT_TRUE(parse_sim_options({"--fault", "slow", "--reply-delay-ms", "500"}, delayed, error));
    EXPECT_EQ(delayed.device.reply_delay_us, 500'000u);

    for (const std::vector<std::string>& bad :
         std::vector<std::vector<std::string>>{{"--buttons", "0"},
                                               {"--buttons", "x"},
                                               {"--fault", "loud"},
                                               {"--stuck-byte", "32768"},
                                               {"--baud"},
                                               {"--what", "1"}}) {
        SimOptions o;
        EXPECT_FALSE(parse_sim_options(bad, o, error)) << bad[0];
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace
}  // namespace corvane
