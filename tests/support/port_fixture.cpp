/*
 * Sets up the global program state and a fake port, then opens the port with the program's own
 * code; the window helpers build on that.
 */
#include "support/port_fixture.h"

#include "frame/frame.h"
#include "frame/port_io.h"
#include "platform/screen/windows.h"

namespace peltra::testing {

bool open_fake_port(FakeHost& host, int port, FarEnd& far_end) {
    program.serial_buffer = obtain_serial_buffer();
    // Attached before the port opens, so any bytes sent while opening already reach the far end.
    host.port(port).far_end = &far_end;
    program.active_port = static_cast<int16_t>(port);
    return open_and_configure_port(port) == SerialStatus::done;
}

bool open_com1(FakeHost& host, FarEnd& far_end) {
    host.port(2).present = false;
    program.port_switch_allowed = false;
    if (!open_fake_port(host, 1, far_end) || create_port_window(1) != 0) return false;
    select_window(program.port_window_slot[0]);
    return true;
}

void OpenPortTest::open_port(int port) {
    ASSERT_TRUE(open_fake_port(host, port, device));
}

void PortWindowTest::open_port_window(int port) {
    // A failed ASSERT leaves only open_port; this check stops here too, before a window is made.
    ASSERT_NO_FATAL_FAILURE(open_port(port));
    create_port_window(port);
    show_port_window();
}

}  // namespace peltra::testing
