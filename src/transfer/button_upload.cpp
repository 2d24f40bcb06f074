/*
 * Uploads one button's listing, or all of them, to a text file the user chooses. The greeting, the
 * button count and the two choices must come in that order, and a failed greeting, count or file
 * choice leaves before the listing is requested. How the listing ends decides who closes the file:
 * a helper here does so after completion or an abort.
 */
#include <string>

#include "files/transfer_file.h"
#include "frame/frame.h"
#include "frame/program_state.h"
#include "link/link_pacing.h"
#include "link/transfer_frame.h"
#include "platform/screen/screen.h"
#include "transfer/button_choice.h"
#include "transfer/button_listing.h"
#include "transfer/hand_over.h"
#include "transfer/transfers.h"
#include "transfer/upload_file.h"

namespace peltra {

namespace {

void show_title() {
    show_transfer_title(17, 60, "UpLoad Corvane Button Contents to a Text File");
}

void finish_listing() {
    // upload_listing returns with capture still on and the file open, so both are ended here,
    // capture first.
    program.capture_on = false;
    show_upload_result(close_upload_file(), "UpLoad Complete");
    enter_terminal_after_transfer(false);
}

// The device has fallen silent, or the stop sequence gave up on it; the file keeps what had
// come before.
void abort_listing(bool fell_silent) {
    blank_cells(24, 0, screen_columns);
    program.capture_on = false;
    bool part_kept;
    // part_kept has no value until this call fills it in, so the call comes before the message
    // that reads it.
    bool written = close_unfinished_upload_file(part_kept);
    std::string message = "Text Upload Aborted by User";
    if (!fell_silent) message += still_sending_note;
    show_upload_result(written, message.c_str(), part_kept);
    write_window_bytes("\r\n\nOk\r\n");
    enter_terminal_after_transfer(false);
}

}  // namespace

void upload_buttons() {
    draw_title_bar();
    if (!wake_device()) return;
    show_title();
    int16_t button_count;
    if (!request_button_count(button_count)) return;
    char entry[button_entry_size];
    int16_t selected_button = choose_button(button_count, entry);
    draw_title_bar();
    show_title();
    if (!choose_transfer_file("CVX", FileDirection::destination)) return;
    show_port_window();
    blank_cells(24, 0, screen_columns);
    show_transfer_status("UpLoading to : ");
    // It must start true, since upload_listing changes it only when the device never fell silent.
    bool fell_silent = true;
    switch (upload_listing(selected_button, entry, &fell_silent)) {
        case TransferEnd::complete:
            finish_listing();
            break;
        case TransferEnd::aborted:
            abort_listing(fell_silent);
            break;
        case TransferEnd::timed_out:
        case TransferEnd::refused:  // an upload sends nothing the device could refuse
            // A time-out has already closed the file, so only capture is left to end.
            program.capture_on = false;
            break;
    }
}

}  // namespace peltra
