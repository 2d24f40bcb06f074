// The conversation of an EEPROM upload, which the OPTIONS menu's transfer, the command and
// the command's read-back for a verify all run once the device has answered the greeting
// and current_file is open: the dump request, then the records into current_file, each
// checked as it ends, the count of good bytes on row 24, and the stop.
#pragma once

#include <cstdint>
#include <string>

#include "link/transfer_frame.h"

namespace peltra {

// The dump's progress. The file keeps every line as the device sent it; the counts tell
// what it is worth.
struct DumpProgress {
    unsigned bytes_written = 0;  // the data bytes of the good data records
    // Lines that were no good record (a damaged, cut or foreign line, or a line taken for
    // the end record that is not one); empty lines are not counted.
    unsigned bad_records = 0;
    std::string line;  // the line coming in, checked when it ends
    // Replies since the last ':', counted up to 6; none are shown before the first ':'.
    unsigned record_chars = 6;
    // Once bytes_written reaches this, the dump is stopped as F10 stops it (0: never): a
    // read-back needs only the addresses up to the highest it compares.
    unsigned enough_bytes = 0;
    // After the end: true when every byte stored reached the file.
    bool written = false;
    // After the end: the file was to replace an existing one and, not being a whole good
    // dump, stays beside it (selected_file_name names it); the old file is untouched.
    bool part_kept = false;
    // After an abort: false when the device was still sending as the stop sequence gave up.
    bool fell_silent = true;
    // The replies taken since the dump began, and whether they ran past what any dump can
    // be (a line that never stops talking): the dump then ended as a time-out ends it.
    uint64_t received = 0;
    bool overlong = false;
};

// ESC 'E', CR, the four header lines and the space, then the records up to the end record
// (completion: a Ctrl-Z added) or an abort by F10 (the file closed at once, then spaces
// until the device falls silent). Either way current_file is closed on return, with
// progress.written telling whether it holds everything, and capture_on is clear. Only a
// complete dump without bad records takes the place of a file it was to replace. After a
// time-out, already handled, the file has been closed with what it had; so after a dump
// longer than the EEPROM's (progress.overlong).
TransferEnd upload_dump(DumpProgress& progress);

}  // namespace peltra
