/*
 * Resets the platform by calling the reset or closing function of each part in turn, and holds no
 * state itself.
 */
#include "platform/hosts/platform_state.h"

#include "platform/files/directory_search.h"
#include "platform/files/text_file.h"
#include "platform/hosts/command_host.h"
#include "platform/keys/keyboard.h"
#include "platform/screen/screen.h"
#include "platform/screen/windows.h"
#include "platform/serial/port_paths.h"
#include "platform/serial/serial.h"

namespace peltra {

void reset_platform() {
    reset_screen();
    reset_windows();
    reset_keyboard();
    // Ports close before their paths change, so no open line outlives the path it was opened with.
    close_all_ports();
    set_serial_port_path(1, "");
    set_serial_port_path(2, "");
    close_all_text_files();
    end_file_search();
    forget_command_signals();
}

}  // namespace peltra
