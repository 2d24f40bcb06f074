#include "files/transfer_file.h"
#include "frame/frame.h"
#include "frame/port_io.h"
#include "frame/program_state.h"
#include "link/control_bytes.h"
#include "link/link_pacing.h"
#include "link/transfer_frame.h"
#include "platform/screen.h"
#include "transfer/button_choice.h"
#include "transfer/hand_over.h"
#include "transfer/transfers.h"
#include "transfer/upload_file.h"

namespace peltra {

namespace {

constexpr int16_t reply_limit = 2;      // seconds for each reply before the 'k'
constexpr int16_t line_end_limit = 30;  // for each reply from the 'k' to the LF
constexpr unsigned stop_pause = 5000;

void show_title() {
    show_transfer_title(17, 60, "UpLoad Corvane Button Contents to a Text File");
}

// ESC 'M' CR for all buttons, ESC 'B', the entry, '?' and CR for one. The device's
// answers to these bytes are not part of the listing.
bool request_listing(int16_t selected_button, const char* entry) {
    send_byte(esc);
    if (selected_button == all_buttons) {
        return paced_send('M', reply_limit) && paced_send(cr, reply_limit);
    }
    send_byte('B');
    for (const char* c = entry; *c != '\0'; ++c) {
        if (!paced_send(static_cast<uint8_t>(*c), reply_limit)) return false;
    }
    return paced_send('?', reply_limit) && paced_send(cr, reply_limit);
}

// The listing ends at the first 'k' (of the device's closing "Ok") and the LF after it.
// Until the 'k' the device's CR bytes are dropped, so that the file's line ends are the
// ones text mode makes of the LF; after it they are kept.
TransferEnd receive_listing() {
    for (;;) {
        if (abort_key_pressed()) return TransferEnd::aborted;
        int16_t reply = wait_reply(reply_limit);
        if (reply == 0) return TransferEnd::timed_out;
        if (reply != cr) store_reply(reply);
        if (reply == 'k') {
            return store_until_line_feed(line_end_limit, true) ? TransferEnd::complete
                                                               : TransferEnd::timed_out;
        }
    }
}

void finish_listing() {
    capture_on = false;
    show_upload_result(close_upload_file(), "UpLoad Complete");
    enter_terminal_after_transfer(false);
}

// Spaces until the device falls silent; the file keeps what had come before.
void abort_listing() {
    stop_sequence(stop_pause);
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
    if (!request_listing(selected_button, entry)) return;
    capture_on = true;
    screen_echo_off = false;
    switch (receive_listing()) {
        case TransferEnd::complete:
            finish_listing();
            break;
        case TransferEnd::aborted:
            abort_listing();
            break;
        case TransferEnd::timed_out:
            capture_on = false;
            break;
    }
}

}  // namespace peltra
