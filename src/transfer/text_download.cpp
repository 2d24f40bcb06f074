/*
 * Runs the menu's download of a button program, from waking the device to the closing message.
 * Without an answer or a chosen file it returns before the transfer; the ends other than a
 * time-out share the closing steps at the bottom.
 */
#include "files/transfer_file.h"
#include "frame/frame.h"
#include "link/device_refusal.h"
#include "link/link_pacing.h"
#include "link/transfer_frame.h"
#include "platform/screen/console.h"
#include "platform/screen/screen.h"
#include "transfer/hand_over.h"
#include "transfer/program_download.h"
#include "transfer/transfers.h"

namespace peltra {

// A file with errors is refused at the prompt, before anything of it is sent.
void download_text_file() {
    draw_title_bar();
    if (!wake_device()) return;
    show_transfer_title(22, 40, "DownLoad a Text File to the Corvane");
    if (!choose_transfer_file("CVX", FileDirection::source, button_program_problem)) return;
    show_port_window();
    blank_cells(24, 0, screen_columns);
    show_transfer_status("DownLoading from : ");
    ProgramDownload download;
    TransferEnd end = send_button_program(download);
    // Leaves before the closing message and terminal mode, as a time-out ends in the menu.
    if (end == TransferEnd::timed_out) return;
    blank_cells(23, 0, screen_columns);
    if (end == TransferEnd::refused) {
        // The refusal is kept in download, which therefore outlives the sending.
        show_refusal(download.refusal);
    } else if (end == TransferEnd::aborted) {
        write_at(23, 1, "Text Download Aborted by User");
    } else {
        write_at(23, 1, "DownLoad Complete");
    }
    close_current_file();
    enter_terminal_after_transfer(false);
}

}  // namespace peltra
