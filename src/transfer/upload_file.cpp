/*
 * Stores what the device sends in the current file and reports how that went. Replies are written
 * one by one without a check; a failed write shows only when the file is closed, and that result
 * goes to show_upload_result as written.
 */
#include "transfer/upload_file.h"

#include "frame/default_directory.h"
#include "frame/program_state.h"
#include "link/link_pacing.h"
#include "link/transfer_frame.h"
#include "platform/files/text_file.h"
#include "platform/screen/console.h"
#include "platform/screen/screen.h"
#include "platform/screen/windows.h"

namespace peltra {

namespace {

constexpr int message_column = 1;

}  // namespace

void store_reply(int16_t reply) {
    write_char(program.current_file.get(), static_cast<uint8_t>(reply));
}

bool store_until_line_feed(int16_t limit_seconds, bool keep_cr, std::string* line) {
    ReplyAwait line_end(limit_seconds);
    int16_t reply;
    bool line_ended = false;
    do {
        reply = line_end.next();
        if (reply == 0) return false;
        if (keep_cr || reply != cr) store_reply(reply);
        // Stays true once set, so "AB", CR, "C", LF puts AB in line, while the C still goes to the
        // file.
        line_ended = line_ended || reply == cr || reply == lf;
        if (line != nullptr && !line_ended) *line += static_cast<char>(reply);
    } while (reply != lf);
    return true;
}

bool close_upload_file() {
    // Asked before the close, while the file is still there to be asked.
    bool failed = program.current_file != nullptr && file_write_failed(program.current_file.get());
    // The close stands first in the condition so that it runs even after a failed write.
    return close_current_file() == 0 && !failed;
}

bool close_unfinished_upload_file(bool& part_kept) {
    bool failed = program.current_file != nullptr && file_write_failed(program.current_file.get());
    return close_unfinished_current_file(part_kept) == 0 && !failed;
}

void show_upload_result(bool written, const char* message, bool part_kept) {
    blank_cells(23, 0, screen_columns);
    if (written) {
        write_at(23, message_column, "%s", message);
        if (!part_kept) return;
        // The note about the part goes on from wherever the message left the cursor.
        int row, column;
        get_cursor(row, column);
        write_fitted(row, column, "  -  Part Kept in \"", program.selected_file_name, "\"");
    } else {
        write_fitted(23, message_column, "Write Error - \"", program.selected_file_name,
                     "\" is Incomplete");
    }
}

}  // namespace peltra
