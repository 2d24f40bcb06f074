#include "support/port_fixture.h"

#include "shell/frame.h"
#include "shell/menu.h"

namespace peltra::testing {

void OpenPortTest::open_port(int port) {
    host.port(port).far_end = &device;
    serial_buffer = buffer.data();
    active_port = static_cast<int16_t>(port);
    ASSERT_EQ(open_and_configure_port(port), 0);
}

void PortWindowTest::open_port_window(int port) {
    ASSERT_NO_FATAL_FAILURE(open_port(port));
    create_port_window(port);
    show_port_window();
}

}  // namespace peltra::testing
