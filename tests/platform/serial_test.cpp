#include "platform/serial/serial.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/serial/serial_refusal.h"
#include "support/fake_host.h"

namespace peltra {
namespace {

using testing::FakeHost;
using testing::FakePort;
using testing::ScriptedDevice;

constexpr int receive_size = 20352;
constexpr int transmit_size = 128;

struct SerialTest : ::testing::Test {
    FakeHost host;
    ScriptedDevice device;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(receive_size + transmit_size);

    void SetUp() override {
        host.port(1).far_end = &device;
        ASSERT_EQ(open_port(1, receive_size, transmit_size, 0, 0, buffer.data()),
                  SerialStatus::done);
    }
    void TearDown() override { close_all_ports(); }

    // Bytes the device sends all at once, more than the receive queue holds.
    std::string burst(size_t size) {
        std::string bytes;
        for (size_t i = 0; i < size; ++i)
            bytes.push_back(static_cast<char>('A' + i % 26));
        device.send_at(host.now(), bytes);
        return bytes;
    }
};

// A burst larger than the receive queue (a device at full speed on a pseudo-terminal or a
// fast adapter): the queue takes what it has room for and the rest waits in the line, so
// a program that keeps taking bytes loses none.
TEST_F(SerialTest, BytesBeyondTheQueueWaitInTheLine) {
    const std::string sent = burst(3 * receive_size + 77);
    std::string taken;
    uint8_t byte;
    int left = 0;
    uint16_t events = 0;
    int count = 0;
    ASSERT_EQ(port_status(1, count, events), SerialStatus::done);
    EXPECT_EQ(count, receive_size);
    while (taken.size() < sent.size() &&
           take_port_byte(1, byte, left, events) == SerialStatus::done) {
        taken.push_back(static_cast<char>(byte));
        EXPECT_EQ(events, 0);
    }
    EXPECT_EQ(taken, sent);
}

TEST_F(SerialTest, FlushDiscardsEverythingWaitingInTheLineToo) {
    burst(2 * receive_size + 5);
    ASSERT_EQ(flush_port_input(1), SerialStatus::done);
    int count = -1;
    uint16_t events = 0;
    ASSERT_EQ(port_status(1, count, events), SerialStatus::done);
    EXPECT_EQ(count, 0);
    device.send_at(host.now(), "x");
    uint8_t byte = 0;
    int left = 0;
    ASSERT_EQ(take_port_byte(1, byte, left, events), SerialStatus::done);
    EXPECT_EQ(byte, 'x');
}

// A device unplugged for a while: its line is closed at once, what the queue held can still
// be taken, bytes sent meanwhile are dropped, and within about a second of its return the
// port opens again with the line options it had.
TEST_F(SerialTest, ADeviceThatGoesAwayIsOpenedAgainWhenItComesBack) {
    FakePort& port = host.port(1);
    ASSERT_EQ(set_line_option(1, 1, 6), SerialStatus::done);
    ASSERT_EQ(set_line_option(1, 3, 3), SerialStatus::done);
    device.send_at(host.now(), "kept");
    int count = 0;
    uint16_t events = 0;
    ASSERT_EQ(port_status(1, count, events), SerialStatus::done);
    port.away_from_us = host.now();
    port.back_at_us = host.now() + 3'000'000;

    EXPECT_EQ(send_port_byte(1, 'x'), SerialStatus::done);
    EXPECT_FALSE(port.is_open);
    EXPECT_TRUE(port_away(1));
    std::string taken;
    uint8_t byte = 0;
    int left = 0;
    while (take_port_byte(1, byte, left, events) == SerialStatus::done)
        taken.push_back(static_cast<char>(byte));
    EXPECT_EQ(taken, "kept");
    while (host.now() < port.back_at_us) {
        EXPECT_EQ(take_port_byte(1, byte, left, events), SerialStatus::no_byte);
        if (host.now() < port.back_at_us) {
            EXPECT_TRUE(port_away(1));
        }
    }
    while (port_away(1))
        (void)take_port_byte(1, byte, left, events);  // its waits let the clock move on
    EXPECT_LE(host.now() - port.back_at_us, 1'300'000u);
    EXPECT_EQ(port.opens, 2);  // no open while away
    EXPECT_TRUE(port.is_open);
    using Options = std::vector<std::pair<int, int>>;
    EXPECT_EQ(port.line_options, (Options{{1, 6}, {3, 3}, {1, 6}, {3, 3}}));
    EXPECT_EQ(send_port_byte(1, 'y'), SerialStatus::done);
    EXPECT_EQ(port.sent, "y");
}

// A refused open (the node back before udev has given it its group, or still held) is
// simply tried again: once a second, never in a tight loop.
TEST_F(SerialTest, AReturningDeviceThatRefusesIsTriedOnceASecond) {
    FakePort& port = host.port(1);
    port.away_from_us = host.now();
    port.back_at_us = host.now() + 1'000'000;
    uint8_t byte = 0;
    int left = 0;
    uint16_t events = 0;
    (void)take_port_byte(1, byte, left, events);  // finds the device gone
    port.present = false;
    port.refusal = SerialRefusal::permission_denied;
    uint64_t start = host.now();
    int tries_before = port.open_tries;
    while (host.now() - start < 10'000'000)
        (void)take_port_byte(1, byte, left, events);  // its waits let the clock move on
    EXPECT_GE(port.open_tries - tries_before, 9);
    EXPECT_LE(port.open_tries - tries_before, 11);
    EXPECT_TRUE(port_away(1));
    port.present = true;
    while (port_away(1))
        (void)take_port_byte(1, byte, left, events);  // its waits let the clock move on
    EXPECT_LE(host.now() - start, 11'300'000u);
    EXPECT_EQ(port.opens, 2);
}

// open_port gives a refused port's reason as its status, by the number the kit has always
// given it, and the no-port screen reads the reason back from it; a host that names no
// reason gives a plain failure, which reads "cannot be opened".
TEST_F(SerialTest, ARefusalIsTheStatusOfTheOpen) {
    struct Case {
        SerialRefusal refusal;
        int status;
        const char* reason;
    };
    const Case cases[] = {
        {SerialRefusal::no_such_device, 2, "missing"},
        {SerialRefusal::permission_denied, 9, "permission denied (dialout group)"},
        {SerialRefusal::own_terminal, 12, "the terminal PELTRA runs in"},
        {SerialRefusal::bad_port_name, 19, "not a port name"},
        {SerialRefusal::none, 1, "cannot be opened"},
    };
    host.port(2).present = false;
    for (const Case& c : cases) {
        host.port(2).refusal = c.refusal;
        SerialStatus status = open_port(2, receive_size, transmit_size, 0, 0, buffer.data());
        EXPECT_EQ(to_number(status), c.status);
        EXPECT_STREQ(serial_refusal_reason(refusal_of(status)), c.reason);
    }
    EXPECT_EQ(open_port(1, receive_size, transmit_size, 0, 0, buffer.data()),
              SerialStatus::failure);  // open already
}

}  // namespace
}  // namespace peltra
