// The frame every transfer follows, from the title bar to the hand-over to the terminal.
#pragma once

namespace peltra {

// The transfer's title on row 2: blanks in bright white on black from column, then the title.
void show_transfer_title(int column, int blanks, const char* title);

enum class FileDirection { source, destination };

// How a transfer's exchange ended. After a time-out wait_reply has already closed the file,
// told the user and taken a key.
enum class TransferEnd { complete, aborted, timed_out };

// Sets default_extension, lists the default directory with it, asks for the file and
// gives it the file buffer. False when no file was chosen (the caller returns to the menu).
bool choose_transfer_file(const char* extension, FileDirection direction);

// "<F10> to ABORT" at (24, 65) and, from (23, 1), the label followed by the file's path.
void show_transfer_status(const char* label);

// True when a key is waiting and it is F10; any other waiting key is taken and dropped.
bool abort_key_pressed();

// The end of a completed or aborted transfer, after its closing message: the terminal's key
// hints, the keys typed so far dropped, a wait for a key while polling (the key is left for
// the terminal), row 23 blanked (and the first 40 cells of row 24 when blank_row24_start),
// then terminal mode.
void enter_terminal_after_transfer(bool blank_row24_start);

// Teletype output into the port window in the window's own colours.
void write_window_bytes(const char* bytes);

// After a download has sent its file: when the file could not be read to its end, row 23
// says so (and true comes back) in place of the completion the caller would show.
bool report_read_error();

// Closes current_file if one is open; 0 when everything written reached the file.
int close_current_file();

}  // namespace peltra
