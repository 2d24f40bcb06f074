#include <cstdio>
#include <string>

#include "files/transfer_file.h"
#include "frame/frame.h"
#include "frame/program_state.h"
#include "link/link_pacing.h"
#include "link/transfer_frame.h"
#include "platform/screen/console.h"
#include "platform/screen/screen.h"
#include "transfer/eeprom_dump.h"
#include "transfer/hand_over.h"
#include "transfer/transfers.h"
#include "transfer/upload_file.h"

namespace peltra {

namespace {

void show_status() {
    show_port_window();
    blank_cells(24, 0, screen_columns);
    show_transfer_status("UpLoading to : ");
    hide_cursor();
    write_at(24, 3, "Bytes Written : %u", 0u);
}

void hand_over_to_terminal() {
    blank_cells(24, 0, screen_columns);
    set_cursor(24, 0);
    enter_terminal_after_transfer(true);
}

// A dump with any bad record is never called complete, nor takes the place of the file it
// was to replace: row 23 then leaves room to name where it was kept.
void finish_dump(const DumpProgress& progress) {
    char message[96];
    const char* records = progress.bad_records == 1 ? "" : "s";
    if (progress.bad_records == 0) {
        std::snprintf(message, sizeof message, "UpLoad Complete  -  %u  Bytes Written",
                      progress.bytes_written);
    } else if (progress.part_kept) {
        std::snprintf(message, sizeof message, "UpLoad Finished  -  %u  Bad Record%s",
                      progress.bad_records, records);
    } else {
        std::snprintf(message, sizeof message,
                      "UpLoad Finished  -  %u  Good Bytes  -  %u  Bad Record%s Kept As Received",
                      progress.bytes_written, progress.bad_records, records);
    }
    show_upload_result(progress.written, message, progress.part_kept);
    hand_over_to_terminal();
}

// The device has fallen silent; the file keeps what had come before the abort.
void abort_dump(const DumpProgress& progress) {
    blank_cells(24, 0, screen_columns);
    std::string message = "EEPROM Upload Aborted by User";
    if (!progress.fell_silent) message += still_sending_note;
    show_upload_result(progress.written, message.c_str(), progress.part_kept);
    write_window_bytes("\r\n\n");
    program.screen_echo_off = false;
    hand_over_to_terminal();
}

}  // namespace

void upload_eeprom() {
    draw_title_bar();
    if (!wake_device()) return;
    show_transfer_title(22, 40, "UpLoad Corvane EEPROM Dump to a File");
    if (!choose_transfer_file("CVE", FileDirection::destination)) return;
    show_status();
    DumpProgress progress;
    switch (upload_dump(progress)) {
        case TransferEnd::complete:
            finish_dump(progress);
            break;
        case TransferEnd::aborted:
            abort_dump(progress);
            break;
        case TransferEnd::timed_out:
        case TransferEnd::refused:  // an upload sends nothing the device could refuse
            break;
    }
}

}  // namespace peltra
