#include "transfer/button_listing.h"

#include <functional>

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

// The listing up to the first 'k' (of the device's closing "Ok"), its CR bytes dropped.
// A line that talks on past anything a device could list ends as a time-out.
TransferEnd receive_listing(const std::function<void(int16_t)>& store) {
    for (size_t received = 0;; ++received) {
        if (abort_key_pressed()) return TransferEnd::aborted;
        if (received == listing_limit) {
            end_as_timed_out();
            return TransferEnd::timed_out;
        }
        int16_t reply = wait_reply(reply_limit);
        if (reply == 0) return TransferEnd::timed_out;
        if (reply != cr) store(reply);
        if (reply == 'k') return TransferEnd::complete;
    }
}

TransferEnd stop_on_abort(TransferEnd end, bool* fell_silent) {
    if (end != TransferEnd::aborted) return end;
    bool silent = stop_sequence(stop_pause);
    if (fell_silent != nullptr) *fell_silent = silent;
    return end;
}

}  // namespace

// After the 'k' the file keeps the device's CR bytes up to the LF.
TransferEnd upload_listing(int16_t selected_button, const char* entry, bool* fell_silent) {
    if (!request_listing(selected_button, entry)) return TransferEnd::timed_out;
    program.capture_on = true;
    program.screen_echo_off = false;
    TransferEnd end = receive_listing(store_reply);
    if (end == TransferEnd::complete && !store_until_line_feed(line_end_limit, true)) {
        end = TransferEnd::timed_out;
    }
    return stop_on_abort(end, fell_silent);
}

TransferEnd read_button_listing(const char* entry, std::string& listing) {
    listing.clear();
    if (!request_listing(0, entry)) return TransferEnd::timed_out;
    TransferEnd end =
        receive_listing([&listing](int16_t reply) { listing += static_cast<char>(reply); });
    if (end == TransferEnd::complete && !await_reply(lf, line_end_limit)) {
        end = TransferEnd::timed_out;
    }
    return stop_on_abort(end, nullptr);
}

}  // namespace peltra
