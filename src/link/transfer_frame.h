// The pieces of the transfer frame that the transfers and the capture share: the title, the
// status lines, the abort key, output into the port window and the closing of the file.
#pragma once

#include <string>

namespace peltra {

// The transfer's title on row 2: blanks in bright white on black from column, then the title.
void show_transfer_title(int column, int blanks, const char* title);

// How a transfer's exchange ended. After a time-out wait_reply has already closed the file,
// told the user and taken a key. refused: the device answered with its error line
// (device_refusal.h); nothing more has been sent.
enum class TransferEnd { complete, aborted, timed_out, refused };

// "<F10> to ABORT" at (24, 65) and, from (23, 1), the label followed by the file's path.
void show_transfer_status(const char* label);

// True when a key is waiting and it is F10; any other waiting key is taken and dropped.
bool abort_key_pressed();

// Teletype output into the port window in the window's own colours.
void write_window_bytes(const char* bytes);

// Closes current_file if one is open; 0 when everything written reached the file. A file
// that was to replace an existing one and could not (a write failed) stays beside it, and
// its name is left in selected_file_name, so that the messages name the file that holds
// what was written.
int close_current_file();

// Closes current_file when what it holds is not to take an old file's place (a time-out, an
// abort, a dump with bad records): a file that was to replace an existing one stays beside
// it, the old one untouched. kept_beside tells whether such a file was kept;
// selected_file_name then names it. 0 when everything written reached the file.
int close_unfinished_current_file(bool& kept_beside);

}  // namespace peltra
