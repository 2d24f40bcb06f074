#include "platform/network/network_line.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

namespace peltra {
namespace {

// A raw line to a loopback server of the test's own, connected and settled; the test plays
// the server on the accepted socket.
struct NetworkLineTest : ::testing::Test {
    int listener = -1;
    int server = -1;
    std::unique_ptr<NetworkLine> line;

    void SetUp() override {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        auto* raw = reinterpret_cast<sockaddr*>(&address);
        ASSERT_EQ(bind(listener, raw, length), 0);
        ASSERT_EQ(listen(listener, 1), 0);
        ASSERT_EQ(getsockname(listener, raw, &length), 0);
        std::string port = std::to_string(ntohs(address.sin_port));
        SerialRefusal refusal = SerialRefusal::cannot_open;
        line = NetworkLine::connect({NetworkScheme::socket, "127.0.0.1", port, "127.0.0.1:" + port},
                                    refusal);
        ASSERT_NE(line, nullptr);
        uint8_t none[1];
        EXPECT_EQ(line->read_waiting(none, sizeof none), -1);  // not connected yet
        auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!line->ready() && !line->gone() && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_TRUE(line->ready());
        server = accept(listener, nullptr, nullptr);
        ASSERT_GE(server, 0);
    }
    void TearDown() override {
        line.reset();
        if (server >= 0) close(server);
        if (listener >= 0) close(listener);
    }
};

// The wait for an answer is its read: the server's bytes are taken as they come, and a
// silent server ends the wait by its time limit, the line still up.
TEST_F(NetworkLineTest, AWaitingReadTakesTheAnswerWhenItComes) {
    ASSERT_TRUE(line->write_byte('E'));
    std::thread device([this] {
        char byte = 0;
        if (recv(server, &byte, 1, 0) == 1 && byte == 'E') {
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
            ASSERT_EQ(send(server, "ok", 2, 0), 2);
        }
    });
    uint8_t answer[8]{};
    long got = 0;
    for (int waits = 0; got == 0 && waits < 100; ++waits)
        got = line->read_waiting(answer, sizeof answer);
    device.join();
    ASSERT_EQ(got, 2);
    EXPECT_EQ(std::string(answer, answer + 2), "ok");

    EXPECT_EQ(line->read_waiting(answer, sizeof answer), 0);
    EXPECT_EQ(line->read_some(answer, sizeof answer), 0u);
    EXPECT_FALSE(line->gone());
}

// A server that closes the connection ends a wait for its answer, and is found gone.
TEST_F(NetworkLineTest, AWaitingReadEndsWhenTheServerCloses) {
    close(server);
    server = -1;
    uint8_t answer[8];
    EXPECT_EQ(line->read_waiting(answer, sizeof answer), 0);
    EXPECT_TRUE(line->gone());
    EXPECT_EQ(line->refusal(), SerialRefusal::closed_by_server);
    EXPECT_EQ(line->read_waiting(answer, sizeof answer), -1);
}

}  // namespace
}  // namespace peltra
