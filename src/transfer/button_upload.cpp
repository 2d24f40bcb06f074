#include "files/transfer_file.h"
#include "frame/frame.h"
#include "frame/program_state.h"
#include "link/link_pacing.h"
#include "link/transfer_frame.h"
#include "platform/screen.h"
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
    capture_on = false;
    show_upload_result(close_upload_file(), "UpLoad Complete");
    enter_terminal_after_transfer(false);
}

// The device has fallen silent; the file keeps what had come before.
void abort_listing() {
    blank_cells(24, 0, screen_columns);
    capture_on = false;
    show_upload_result(close_upload_file(), "Text Upload Aborted by User");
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
    switch (upload_listing(selected_button, entry)) {
        case TransferEnd::complete:
            finish_listing();
            break;
        case TransferEnd::aborted:
            abort_listing();
            break;
        case TransferEnd::timed_out:
        case TransferEnd::refused:  // an upload sends nothing the device could refuse
            capture_on = false;
            break;
    }
}

}  // namespace peltra
