// A port opened as start-up leaves it, with a scripted device on its line; and the same
// with the port's window on the screen, as menu option 1 leaves it for terminal mode.
// Both start on COM1. The functions under them open a port for any test or fuzz target.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "frame/program_state.h"
#include "support/fake_host.h"

namespace peltra::testing {

// The port window's interior starts at screen row 2, column 1.
constexpr int window_top = 2;
constexpr int window_left = 1;

// Makes port the active one and opens it, far_end on its line, on a serial buffer kept for
// the whole run. False when it does not open.
bool open_fake_port(FakeHost& host, int port, FarEnd& far_end);

// COM1 open with its port window, far_end at the other end of the line, COM2 absent.
// False when the port does not open or its window cannot be made.
bool open_com1(FakeHost& host, FarEnd& far_end);

struct OpenPortTest : ::testing::Test {
    FakeHost host;
    ScriptedDevice device;

    void SetUp() override { open_port(1); }
    // The port made the active one and opened, device on its line.
    void open_port(int port);
    const std::string& sent() { return host.port(program.active_port).sent; }
};

struct PortWindowTest : OpenPortTest {
    void SetUp() override { open_port_window(1); }
    // The port opened, its window created and shown.
    void open_port_window(int port);
};

}  // namespace peltra::testing
