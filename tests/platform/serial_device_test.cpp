#include "platform/serial/serial_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/serial/line_registry.h"
#include "platform/serial/low_latency.h"
#include "platform/serial/port_identity.h"
#include "platform/serial/port_paths.h"
#include "platform/serial/serial_refusal.h"

namespace peltra {
namespace {

// Long enough for the pty to pass bytes across on a loaded machine; a passing test
// never waits this long.
constexpr int settle_ms = 2000;

// COM1 aimed at the slave side of a fresh pseudo-terminal; the test plays the device on
// the master side.
struct SerialDeviceTest : ::testing::Test {
    int master = -1;
    std::string slave_path;

    void SetUp() override {
        int slave = -1;
        char name[256];
        ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
        close(slave);
        slave_path = name;
        setenv("PELTRA_COM1", name, 1);
    }
    void TearDown() override {
        unsetenv("PELTRA_COM1");
        if (master >= 0) close(master);
    }

    std::unique_ptr<SerialLine> open_com1(SerialRefusal& status) {
        return SerialDevice::open(serial_port_path(1), status);
    }
    std::unique_ptr<SerialLine> open_com1() {
        auto status = static_cast<SerialRefusal>(-1);
        auto line = open_com1(status);
        EXPECT_EQ(status, SerialRefusal::none);
        return line;
    }
    // The number of the refusal with which COM1 is refused in a child process that prepare
    // (false when it cannot) has set up; 99 when COM1 opens there, -1 when the child went
    // wrong.
    int refusal_in_child(bool (*prepare)(const std::string& slave)) {
        pid_t child = fork();
        if (child == 0) {
            if (!prepare(slave_path)) _exit(100);
            SerialRefusal status = SerialRefusal::none;
            bool refused = SerialDevice::open(slave_path.c_str(), status) == nullptr;
            _exit(refused ? to_number(status) : 99);
        }
        int outcome = 0;
        if (child < 0 || waitpid(child, &outcome, 0) != child || !WIFEXITED(outcome)) return -1;
        return WEXITSTATUS(outcome);
    }
    termios device_settings() {
        termios t{};
        EXPECT_EQ(tcgetattr(master, &t), 0);  // a pty master reports its slave's settings
        return t;
    }
    std::vector<uint8_t> read_from_line(SerialLine& line, size_t wanted) {
        std::vector<uint8_t> got;
        auto& device = static_cast<SerialDevice&>(line);
        while (got.size() < wanted) {
            pollfd p{device.wait_descriptor(), POLLIN, 0};
            if (poll(&p, 1, settle_ms) <= 0) break;
            uint8_t chunk[64];
            size_t n = line.read_some(chunk, sizeof chunk);
            got.insert(got.end(), chunk, chunk + n);
        }
        return got;
    }
    std::vector<uint8_t> read_from_master(size_t wanted) {
        std::vector<uint8_t> got;
        while (got.size() < wanted) {
            pollfd p{master, POLLIN, 0};
            if (poll(&p, 1, settle_ms) <= 0) break;
            uint8_t chunk[64];
            ssize_t n = read(master, chunk, sizeof chunk);
            if (n <= 0) break;
            got.insert(got.end(), chunk, chunk + n);
        }
        return got;
    }
};

// Bytes a cooked terminal would act on: NUL, Ctrl-C, XON, XOFF, CR, LF, ESC, DEL, 0xFF.
const std::vector<uint8_t> awkward_bytes = {0x00, 0x03, 0x11, 0x13, 0x0D,
                                            0x0A, 0x1B, 0x7F, 0xFF, 'A'};

TEST_F(SerialDeviceTest, RunsAtTheProgramsLineSettings) {
    auto line = open_com1();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->set_line_option(1, 6), SerialStatus::done);
    EXPECT_EQ(line->set_line_option(2, 0), SerialStatus::done);
    EXPECT_EQ(line->set_line_option(3, 3), SerialStatus::done);
    EXPECT_EQ(line->set_line_option(4, 0), SerialStatus::done);
    EXPECT_EQ(line->set_line_option(9, 0), SerialStatus::done);

    termios t = device_settings();
    EXPECT_EQ(cfgetospeed(&t), B4800);
    EXPECT_EQ(cfgetispeed(&t), B4800);
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_NE(t.c_cflag & CLOCAL, 0u);
    EXPECT_NE(t.c_cflag & HUPCL, 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ICRNL | INLCR | ISTRIP), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
}

TEST_F(SerialDeviceTest, SetsAndRefusesOptions) {
    auto line = open_com1();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->set_line_option(1, 0), SerialStatus::done);
    termios t = device_settings();
    EXPECT_EQ(cfgetospeed(&t), B110);
    EXPECT_EQ(line->set_line_option(9, 1), SerialStatus::done);
    EXPECT_NE(device_settings().c_cflag & CRTSCTS, 0u);
    EXPECT_EQ(line->set_line_option(4, 1), SerialStatus::done);
    EXPECT_NE(device_settings().c_cflag & CSTOPB, 0u);

    struct Refused {
        int option, value;
    };
    const Refused refused[] = {{1, 8}, {1, -1}, {2, 3}, {3, 4}, {4, 2}, {5, 0}, {0, 0}};
    for (const Refused& r : refused) {
        EXPECT_NE(line->set_line_option(r.option, r.value), SerialStatus::done)
            << r.option << " " << r.value;
    }
    // A pseudo-terminal always runs 8 bits without parity: the setting does not take,
    // and reading it back says so.
    EXPECT_NE(line->set_line_option(2, 1), SerialStatus::done);
    EXPECT_NE(line->set_line_option(3, 2), SerialStatus::done);
}

TEST_F(SerialDeviceTest, CarriesEveryByteBothWays) {
    auto line = open_com1();
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(write(master, awkward_bytes.data(), awkward_bytes.size()),
              static_cast<ssize_t>(awkward_bytes.size()));
    EXPECT_EQ(read_from_line(*line, awkward_bytes.size()), awkward_bytes);

    for (uint8_t byte : awkward_bytes)
        EXPECT_TRUE(line->write_byte(byte));
    EXPECT_EQ(read_from_master(awkward_bytes.size()), awkward_bytes);

    uint8_t none[8];
    EXPECT_EQ(line->read_some(none, sizeof none), 0u);
}

// The terminal library catches window resizes without restarting system calls, so a write
// to the line can be interrupted; the byte must still go out. A timer signal caught the same
// way interrupts some of many writes.
TEST_F(SerialDeviceTest, AWriteInterruptedByASignalStillSendsTheByte) {
    auto line = open_com1();
    ASSERT_NE(line, nullptr);
    struct sigaction caught {
    }, previous{};
    caught.sa_handler = [](int) {};
    ASSERT_EQ(sigaction(SIGALRM, &caught, &previous), 0);
    fcntl(master, F_SETFL, O_NONBLOCK);
    itimerval often{{0, 20}, {0, 20}}, stopped{};
    setitimer(ITIMER_REAL, &often, nullptr);
    size_t refused = 0, arrived = 0;
    constexpr size_t writes = 50'000;
    for (size_t i = 0; i < writes; ++i) {
        if (!line->write_byte(static_cast<uint8_t>(i))) ++refused;
        uint8_t chunk[64];
        for (ssize_t n; (n = read(master, chunk, sizeof chunk)) > 0;)
            arrived += static_cast<size_t>(n);
    }
    setitimer(ITIMER_REAL, &stopped, nullptr);
    sigaction(SIGALRM, &previous, nullptr);
    arrived += read_from_master(writes - arrived).size();
    EXPECT_EQ(refused, 0u);
    EXPECT_EQ(arrived, writes);
}

// Setting the line must not discard what the device has already sent.
TEST_F(SerialDeviceTest, KeepsWaitingInputWhenTheLineIsSet) {
    auto line = open_com1();
    ASSERT_NE(line, nullptr);
    ASSERT_EQ(write(master, "ready", 5), 5);
    pollfd p{static_cast<SerialDevice&>(*line).wait_descriptor(), POLLIN, 0};
    ASSERT_EQ(poll(&p, 1, settle_ms), 1);
    EXPECT_EQ(line->set_line_option(1, 6), SerialStatus::done);
    EXPECT_EQ(read_from_line(*line, 5), (std::vector<uint8_t>{'r', 'e', 'a', 'd', 'y'}));
}

TEST_F(SerialDeviceTest, RefusesADeviceItCannotHave) {
    auto first = open_com1();
    ASSERT_NE(first, nullptr);
    SerialRefusal status = SerialRefusal::none;
    EXPECT_EQ(open_com1(status), nullptr);
    EXPECT_EQ(status, SerialRefusal::open_here);

    // The same device under another name is still the same device.
    std::string link = ::testing::TempDir() + "peltra_com_link";
    unlink(link.c_str());
    ASSERT_EQ(symlink(slave_path.c_str(), link.c_str()), 0);
    EXPECT_EQ(SerialDevice::open(link.c_str(), status), nullptr);
    EXPECT_EQ(status, SerialRefusal::open_here);
    unlink(link.c_str());

    first.reset();
    EXPECT_NE(open_com1(), nullptr);
}

TEST_F(SerialDeviceTest, RefusesADeviceLockedElsewhere) {
    int other = open(slave_path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    SerialRefusal status = SerialRefusal::none;
    EXPECT_EQ(open_com1(status), nullptr);
    EXPECT_EQ(status, SerialRefusal::in_use);
    close(other);
    EXPECT_NE(open_com1(), nullptr);
}

TEST_F(SerialDeviceTest, HoldsTheLockWhileOpen) {
    auto line = open_com1();
    ASSERT_NE(line, nullptr);
    int other = open(slave_path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(other, 0);
    EXPECT_NE(flock(other, LOCK_EX | LOCK_NB), 0);
    line.reset();
    EXPECT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    close(other);
}

TEST(SerialDevice, RefusesWhatIsNoSerialDevice) {
    struct Case {
        const char* path;
        SerialRefusal status;
    };
    std::string regular = ::testing::TempDir() + "peltra_regular_file";
    FILE* file = fopen(regular.c_str(), "w");
    ASSERT_NE(file, nullptr);
    fclose(file);
    const Case cases[] = {
        {"/nonexistent/ttyS9", SerialRefusal::no_such_device},
        {"/dev/null", SerialRefusal::not_a_terminal},
        {regular.c_str(), SerialRefusal::not_a_terminal},
        {"/dev/tty", SerialRefusal::own_terminal},
    };
    for (const Case& c : cases) {
        SerialRefusal status = SerialRefusal::none;
        EXPECT_EQ(SerialDevice::open(c.path, status), nullptr) << c.path;
        EXPECT_EQ(status, c.status) << c.path;
    }
}

TEST_F(SerialDeviceTest, RefusesADeviceItMayNotOpen) {
    ASSERT_EQ(chmod(slave_path.c_str(), 0), 0);
    // Root opens any file whatever its mode; the check is for an ordinary user.
    int refusal =
        refusal_in_child([](const std::string&) { return geteuid() != 0 || setuid(65534) == 0; });
    EXPECT_EQ(refusal, to_number(SerialRefusal::permission_denied));
}

TEST(SerialDevice, PortTableFollowsTheEnvironment) {
    unsetenv("PELTRA_COM1");
    unsetenv("PELTRA_COM2");
    EXPECT_STREQ(serial_port_path(1), "/dev/ttyS0");
    EXPECT_STREQ(serial_port_path(2), "/dev/ttyS1");
    setenv("PELTRA_COM2", "/dev/ttyUSB0", 1);
    EXPECT_STREQ(serial_port_path(2), "/dev/ttyUSB0");
    unsetenv("PELTRA_COM2");
    EXPECT_EQ(serial_port_path(3), nullptr);
}

// The wait for an answer is its read: it blocks until the device answers, and ends by itself
// when the device stays silent. Reads that must not block still do not, nor do they take the
// device's silence for its end.
TEST_F(SerialDeviceTest, AWaitingReadTakesTheAnswerWhenItComes) {
    auto line = open_com1();
    ASSERT_NE(line, nullptr);
    ASSERT_TRUE(line->write_byte('E'));
    std::thread device([this] {
        uint8_t byte = 0;
        if (read_from_master(1) == std::vector<uint8_t>{'E'}) {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            byte = 'e';
            ASSERT_EQ(write(master, &byte, 1), 1);
        }
    });
    uint8_t answer[8]{};
    long got = line->read_waiting(answer, sizeof answer);
    device.join();
    ASSERT_EQ(got, 1);
    EXPECT_EQ(answer[0], 'e');

    EXPECT_EQ(line->read_waiting(answer, sizeof answer), 0);
    EXPECT_EQ(line->read_some(answer, sizeof answer), 0u);
    EXPECT_FALSE(line->gone());
    ASSERT_EQ(write(master, "xyz", 3), 3);
    EXPECT_EQ(read_from_line(*line, 3), (std::vector<uint8_t>{'x', 'y', 'z'}));
}

// A device that goes away while its answer is awaited ends the wait, and is found gone.
TEST_F(SerialDeviceTest, AWaitingReadEndsWhenTheDeviceGoes) {
    auto line = open_com1();
    ASSERT_NE(line, nullptr);
    close(master);
    master = -1;
    uint8_t answer[8];
    EXPECT_LE(line->read_waiting(answer, sizeof answer), 0);
    line->read_some(answer, sizeof answer);
    EXPECT_TRUE(line->gone());
    EXPECT_EQ(line->read_waiting(answer, sizeof answer), -1);
}

// A device that goes away (here: the far end of the pty closes) reads as silent, and
// stops being waited on, since its descriptor would report ready forever.
TEST_F(SerialDeviceTest, AVanishedDeviceIsSilent) {
    auto line = open_com1();
    ASSERT_NE(line, nullptr);
    auto& device = static_cast<SerialDevice&>(*line);
    ASSERT_EQ(write(master, "x", 1), 1);
    EXPECT_EQ(read_from_line(*line, 1), std::vector<uint8_t>{'x'});
    close(master);
    master = -1;
    uint8_t buffer[16];
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(line->read_some(buffer, sizeof buffer), 0u);
    EXPECT_EQ(device.wait_descriptor(), -1);
    EXPECT_FALSE(line->write_byte('y'));
}

// The kernel's console is refused when asked (a default port), whatever name it is reached
// by; the console list names devices relative to /dev.
TEST_F(SerialDeviceTest, RefusesTheSystemConsoleOnlyWhenAsked) {
    std::string list = ::testing::TempDir() + "peltra_console_list";
    FILE* file = fopen(list.c_str(), "w");
    ASSERT_NE(file, nullptr);
    fprintf(file, "tty0 %s\n", slave_path.substr(strlen("/dev/")).c_str());
    fclose(file);
    setenv("PELTRA_CONSOLE_LIST", list.c_str(), 1);
    std::string link = ::testing::TempDir() + "peltra_console_link";
    unlink(link.c_str());
    ASSERT_EQ(symlink(slave_path.c_str(), link.c_str()), 0);
    for (const std::string& path : {slave_path, link}) {
        SerialRefusal status = SerialRefusal::none;
        EXPECT_EQ(SerialDevice::open(path.c_str(), status, true), nullptr) << path;
        EXPECT_EQ(status, SerialRefusal::system_console) << path;
    }
    EXPECT_NE(open_com1(), nullptr);  // named explicitly: used as named
    unsetenv("PELTRA_CONSOLE_LIST");
    unlink(link.c_str());
    SerialRefusal status = SerialRefusal::none;
    EXPECT_NE(SerialDevice::open(slave_path.c_str(), status, true), nullptr);
}

// The terminal the program runs in, reached through its own path, is not taken as a port.
TEST_F(SerialDeviceTest, RefusesTheTerminalItRunsIn) {
    int refusal = refusal_in_child([](const std::string& path) {
        int slave = open(path.c_str(), O_RDWR | O_NOCTTY);
        return slave >= 0 && dup2(slave, STDIN_FILENO) >= 0;
    });
    EXPECT_EQ(refusal, to_number(SerialRefusal::own_terminal));
}

TEST(SerialRefusal, EveryReasonReadsAsAUserIsTold) {
    const std::pair<SerialRefusal, const char*> reasons[] = {
        {SerialRefusal::no_such_device, "missing"},
        {SerialRefusal::not_a_terminal, "not a terminal device"},
        {SerialRefusal::permission_denied, "permission denied (dialout group)"},
        {SerialRefusal::in_use, "in use by another program"},
        {SerialRefusal::system_console, "the system console"},
        {SerialRefusal::own_terminal, "the terminal PELTRA runs in"},
        {SerialRefusal::open_here, "already open in PELTRA"},
        {SerialRefusal::setup_failed, "cannot be set up as a serial line"},
        {SerialRefusal::cannot_open, "cannot be opened"},
    };
    for (const auto& [status, text] : reasons)
        EXPECT_STREQ(serial_refusal_reason(status), text) << to_number(status);
}

// A driver that knows the call, seen through the seam around it: what it was asked.
struct DriverRecord {
    int flags = 0;
    bool refuses = false;
    std::vector<int> flags_set;
};
DriverRecord driver;

int recording_call(int, unsigned long request, serial_struct* info) {
    if (driver.refuses) return -1;
    if (request == TIOCGSERIAL) {
        *info = serial_struct{};
        info->flags = driver.flags;
    } else if (request == TIOCSSERIAL) {
        driver.flags_set.push_back(info->flags);
        driver.flags = info->flags;
    }
    return 0;
}

struct LowLatencyTest : SerialDeviceTest {
    void SetUp() override {
        SerialDeviceTest::SetUp();
        driver = DriverRecord{};
        serial_info_call = recording_call;
    }
    void TearDown() override {
        serial_info_call = saved;
        SerialDeviceTest::TearDown();
    }
    SerialInfoCall saved = serial_info_call;
};

TEST_F(LowLatencyTest, AskedForAtOpenAndPutBackAtClose) {
    constexpr int driver_own = 0x0040;  // a flag of the driver's that must survive
    driver.flags = driver_own;
    auto line = open_com1();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(driver.flags_set, (std::vector<int>{driver_own | ASYNC_LOW_LATENCY}));
    line.reset();
    EXPECT_EQ(driver.flags_set, (std::vector<int>{driver_own | ASYNC_LOW_LATENCY, driver_own}));
}

TEST_F(LowLatencyTest, LeftAloneWhenSetAlreadyOrRefused) {
    driver.flags = ASYNC_LOW_LATENCY;
    open_com1().reset();
    EXPECT_TRUE(driver.flags_set.empty());
    driver = DriverRecord{0, true, {}};
    auto line = open_com1();
    EXPECT_NE(line, nullptr);
    line.reset();
    EXPECT_TRUE(driver.flags_set.empty());
}

// The signal path hangs up and closes every open line without the objects that own them.
TEST(LineRegistry, HangsUpEveryRecordedLine) {
    int master, slave;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    ASSERT_TRUE(register_line_fd(slave));
    hang_up_lines_now();
    EXPECT_EQ(fcntl(slave, F_GETFD), -1);
    EXPECT_FALSE(line_device_open(0));
    close(master);
}

}  // namespace
}  // namespace peltra
