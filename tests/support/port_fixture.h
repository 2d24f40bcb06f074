// A port opened as start-up leaves it, with a scripted device on its line; and the same
// with the port's window on the screen, as menu option 1 leaves it for terminal mode.
// Both start on COM1.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shell/program_state.h"
#include "support/fake_host.h"

namespace peltra::testing {

struct OpenPortTest : ::testing::Test {
    FakeHost host;
    ScriptedDevice device;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(serial_buffer_size);

    void SetUp() override { open_port(1); }
    // The port made the active one and opened, device on its line.
    void open_port(int port);
    const std::string& sent() { return host.port(active_port).sent; }
};

struct PortWindowTest : OpenPortTest {
    void SetUp() override { open_port_window(1); }
    // The port opened, its window created and shown.
    void open_port_window(int port);
};

}  // namespace peltra::testing
