#include <cinttypes>

#include "files/transfer_file.h"
#include "frame/frame.h"
#include "frame/port_io.h"
#include "frame/program_state.h"
#include "link/control_bytes.h"
#include "link/link_pacing.h"
#include "link/transfer_frame.h"
#include "platform/console.h"
#include "platform/screen.h"
#include "transfer/eeprom_sending.h"
#include "transfer/hand_over.h"
#include "transfer/transfers.h"

namespace peltra {

namespace {

void show_load_status(uint64_t bytes_expected) {
    hide_cursor();
    show_port_window();
    blank_cells(24, 0, screen_columns);
    show_transfer_status("DownLoading from : ");
    write_at(24, 9, "/ %" PRIu64 "  Bytes Loaded", bytes_expected);
}

void show_completion(uint64_t bytes_loaded) {
    blank_cells(23, 0, 2 * screen_columns);
    write_at(23, 1, "DownLoad Complete");
    write_at(23, 20, "-  %" PRIu64 "  Bytes Loaded", bytes_loaded);
}

}  // namespace

void download_eeprom_file() {
    draw_title_bar();
    if (!wake_device()) return;
    show_transfer_title(18, 60, "DownLoad an EEPROM Dump File to the Corvane");
    if (!choose_transfer_file("CVE", FileDirection::source)) return;
    EepromDownload download;
    download.bytes_expected = count_expected_bytes();
    show_load_status(download.bytes_expected);
    if (!send_load_command()) return;
    TransferEnd end = send_eeprom_file(download);
    if (end == TransferEnd::timed_out) return;
    if (end == TransferEnd::complete && !report_read_error())
        show_completion(download.bytes_loaded);
    close_current_file();
    enter_terminal_after_transfer(true);
}

}  // namespace peltra
