#include "transfer/button_listing.h"

#include "frame/port_io.h"
#include "frame/program_state.h"
#include "link/control_bytes.h"
#include "link/link_pacing.h"
#include "transfer/button_choice.h"
#include "transfer/upload_file.h"

namespace peltra {

namespace {

constexpr int16_t reply_limit = 2;      // seconds for each reply before the 'k'
constexpr int16_t line_end_limit = 30;  // for each reply from the 'k' to the LF
constexpr unsigned stop_pause = 5000;

// The device's answers to these bytes are not part of the listing.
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

}  // namespace

TransferEnd upload_listing(int16_t selected_button, const char* entry, bool* fell_silent) {
    if (!request_listing(selected_button, entry)) return TransferEnd::timed_out;
    capture_on = true;
    screen_echo_off = false;
    TransferEnd end = receive_listing();
    if (end == TransferEnd::aborted) {
        bool silent = stop_sequence(stop_pause);
        if (fell_silent != nullptr) *fell_silent = silent;
    }
    return end;
}

}  // namespace peltra
