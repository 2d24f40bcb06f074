#include "files/transfer_file.h"
#include "frame/frame.h"
#include "link/link_pacing.h"
#include "link/transfer_frame.h"
#include "platform/console.h"
#include "platform/screen.h"
#include "transfer/button_program.h"
#include "transfer/hand_over.h"
#include "transfer/keyword_match.h"
#include "transfer/transfers.h"

namespace peltra {

namespace {

// Outside a block only the three keywords count; every other character is skipped.
DownloadStep handle_outside_block(TextDownload& download, int c) {
    switch (c) {
        case 'B':
        case 'b':
            if (!match_keyword(download.file, "TN")) return DownloadStep::go_on;
            return send_button_header(download);
        case 'M':
        case 'm':
            if (match_keyword(download.file, "ASK")) read_mask_clause(download);
            return DownloadStep::go_on;
        case 'S':
        case 's':
            if (!match_keyword(download.file, "ECTOR")) return DownloadStep::go_on;
            return send_sector_command(download);
        default:
            return DownloadStep::go_on;
    }
}

// A file whose clauses were not all sent is not reported as complete.
void show_completion(unsigned skipped_clauses) {
    if (skipped_clauses == 0) {
        write_at(23, 1, "DownLoad Complete");
    } else {
        write_at(23, 1, "DownLoad Finished - %u Clause%s Skipped After an Unreadable MASK",
                 skipped_clauses, skipped_clauses == 1 ? "" : "s");
    }
}

}  // namespace

DownloadStep send_button_program(TextDownload& download) {
    for (int c = download.file.next(); c != end_of_file; c = download.file.next()) {
        DownloadStep step = download.in_button_block ? send_block_character(download, c)
                                                     : handle_outside_block(download, c);
        if (step != DownloadStep::go_on) return step;
    }
    return DownloadStep::go_on;
}

void download_text_file() {
    draw_title_bar();
    if (!wake_device()) return;
    show_transfer_title(22, 40, "DownLoad a Text File to the Corvane");
    if (!choose_transfer_file("CVX", FileDirection::source)) return;
    show_port_window();
    blank_cells(24, 0, screen_columns);
    show_transfer_status("DownLoading from : ");
    TextDownload download;
    DownloadStep step = send_button_program(download);
    if (step == DownloadStep::timed_out) return;
    blank_cells(23, 0, screen_columns);
    if (step == DownloadStep::aborted) {
        write_at(23, 1, "Text Download Aborted by User");
    } else if (!report_read_error()) {
        show_completion(download.skipped_clauses);
    }
    close_current_file();
    enter_terminal_after_transfer(false);
}

}  // namespace peltra
