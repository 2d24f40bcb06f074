/*
 * Sends one button definition from a text file to the device, keeping in step with its replies.
 * The header goes out up to its ':', which becomes '=', and opens the block. Each later character
 * then goes through send_block_character, and an empty line closes the block and has the
 * definition stored. The line_count in TextDownload carries the position in the line from call to
 * call.
 */
#include "frame/port_io.h"
#include "link/control_bytes.h"
#include "link/link_pacing.h"
#include "link/transfer_frame.h"
#include "transfer/button_program.h"

namespace peltra {

namespace {

// The device takes at most 30 bytes of a line at once, then prompts '-' for more.
constexpr uint16_t stop_length = 30;
constexpr int16_t header_limit = 2, content_limit = 10, storing_limit = 30;

DownloadStep send_content(TextDownload& download, int c) {
    send_byte(static_cast<uint8_t>(c));
    int16_t reply = wait_reply(content_limit);
    if (reply == 0) return DownloadStep::timed_out;
    if (++download.line_count < stop_length) return DownloadStep::go_on;
    // The 30th byte brings the count to 30 and restarts it; if its own reply was already the '-',
    // waiting for another would time out.
    download.line_count = 0;
    if (reply == '-') return DownloadStep::go_on;
    return await_reply('-', content_limit) ? DownloadStep::go_on : DownloadStep::timed_out;
}

DownloadStep end_block(TextDownload& download) {
    download.in_button_block = false;
    // The block is already marked closed here, so a time-out leaves it closed too.
    if (!store_definition()) return DownloadStep::timed_out;
    return abort_key_pressed() ? DownloadStep::aborted : DownloadStep::go_on;
}

// The first character of the next line is sent without the 30-character check: it counts
// as the line's first.
DownloadStep end_line(TextDownload& download) {
    send_byte(cr);
    if (!await_reply('-', content_limit)) return DownloadStep::timed_out;
    download.line_count = 0;
    int next = download.file.next();
    if (next == lf) return end_block(download);
    // The file ended without an empty line: in_button_block stays set and nothing has been stored
    // yet.
    if (next == end_of_file) return DownloadStep::go_on;
    if (!paced_send(static_cast<uint8_t>(next), content_limit)) return DownloadStep::timed_out;
    download.line_count = 1;
    return DownloadStep::go_on;
}

}  // namespace

bool store_definition() {
    send_byte(cr);
    if (!await_reply('k', storing_limit)) return false;
    write_window_bytes("\r\n");
    return true;
}

DownloadStep send_button_header(TextDownload& download) {
    send_byte(esc);
    send_byte('B');
    if (wait_reply(header_limit) == 0) return DownloadStep::timed_out;
    for (int c = download.file.next(); c != ':'; c = download.file.next()) {
        // No ':' was found, so '=' is not sent and no block opens.
        if (c == end_of_file) return DownloadStep::go_on;
        if (!paced_send(static_cast<uint8_t>(c), header_limit)) return DownloadStep::timed_out;
    }
    if (!paced_send('=', header_limit)) return DownloadStep::timed_out;
    download.in_button_block = true;
    download.line_count = 0;
    return DownloadStep::go_on;
}

DownloadStep send_block_character(TextDownload& download, int c) {
    return c == lf ? end_line(download) : send_content(download, c);
}

}  // namespace peltra
