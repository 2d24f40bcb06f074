/*
 * Sends an EEPROM image file to the device. The image is checked and held in memory while the file
 * is being chosen, so a bad one is refused before the load command goes out, and the sending then
 * works from the held records.
 */
#include <cinttypes>

#include "files/transfer_file.h"
#include "frame/default_directory.h"
#include "frame/frame.h"
#include "frame/port_io.h"
#include "frame/program_state.h"
#include "link/control_bytes.h"
#include "link/device_refusal.h"
#include "link/link_pacing.h"
#include "link/transfer_frame.h"
#include "platform/screen/console.h"
#include "platform/screen/screen.h"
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
    // The running count ends at column 7, left of this slash: 32768 has five digits and starts at
    // column 3.
    write_at(24, 9, "/ %" PRIu64 "  Bytes Loaded", bytes_expected);
}

// The closing message on row 23: "DownLoad Complete" and the count, or the record the
// device refused.
void show_closing(const EepromDownload& download, TransferEnd end) {
    blank_cells(23, 0, 2 * screen_columns);
    if (end == TransferEnd::refused) {
        show_refusal(download.refusal);
    } else {
        write_at(23, 1, "DownLoad Complete");
        write_at(23, 20, "-  %" PRIu64 "  Bytes Loaded", download.bytes_loaded);
    }
}

}  // namespace

void download_eeprom_file() {
    draw_title_bar();
    if (!wake_device()) return;
    show_transfer_title(18, 60, "DownLoad an EEPROM Dump File to the Corvane");
    HeldImage image;
    // Each check starts from an empty image, so records of a refused file never mix with the next
    // one's.
    if (!choose_transfer_file("CVE", FileDirection::source,
                              [&image] { return image_refusal_words(image); })) {
        return;
    }
    EepromDownload download;
    download.bytes_expected = image.data_bytes();
    show_load_status(download.bytes_expected);
    if (!send_load_command()) return;
    TransferEnd end = send_eeprom_image(download, image);
    // The time-out has been handled by now, file included, so the steps below are skipped.
    if (end == TransferEnd::timed_out) return;
    // An abort has put its own message on row 23, which show_closing would blank.
    if (end != TransferEnd::aborted) show_closing(download, end);
    close_current_file();
    enter_terminal_after_transfer(true);
}

}  // namespace peltra
