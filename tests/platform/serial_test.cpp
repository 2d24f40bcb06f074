#include "platform/serial.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/fake_host.h"

namespace peltra {
namespace {

using testing::FakeHost;
using testing::ScriptedDevice;

constexpr int receive_size = 20352;
constexpr int transmit_size = 128;

struct SerialTest : ::testing::Test {
    FakeHost host;
    ScriptedDevice device;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(receive_size + transmit_size);

    void SetUp() override {
        host.port(1).far_end = &device;
        ASSERT_EQ(open_port(1, receive_size, transmit_size, 0, 0, buffer.data()), serial_done);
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
    ASSERT_EQ(port_status(1, count, events), serial_done);
    EXPECT_EQ(count, receive_size);
    while (taken.size() < sent.size() && take_port_byte(1, byte, left, events) == serial_done) {
        taken.push_back(static_cast<char>(byte));
        EXPECT_EQ(events, 0);
    }
    EXPECT_EQ(taken, sent);
}

TEST_F(SerialTest, FlushDiscardsEverythingWaitingInTheLineToo) {
    burst(2 * receive_size + 5);
    ASSERT_EQ(flush_port_input(1), serial_done);
    int count = -1;
    uint16_t events = 0;
    ASSERT_EQ(port_status(1, count, events), serial_done);
    EXPECT_EQ(count, 0);
    device.send_at(host.now(), "x");
    uint8_t byte = 0;
    int left = 0;
    ASSERT_EQ(take_port_byte(1, byte, left, events), serial_done);
    EXPECT_EQ(byte, 'x');
}

}  // namespace
}  // namespace peltra
