// What the two uploads share: storing the device's replies in current_file, and telling
// the user at the end whether the file holds everything that was stored.
#pragma once

#include <cstdint>
#include <string>

#include "link/control_bytes.h"

namespace peltra {

// Writes a reply (as wait_reply gives it) to current_file. A failed write is not reported
// here: the file remembers it and close_upload_file tells.
void store_reply(int16_t reply);

// Takes replies within limit_seconds each (a ReplyAwait) and stores them, up to and
// including a LF; CR bytes are stored only when keep_cr. Those before the CR or LF are
// added to line when one is given. False when the await ended.
bool store_until_line_feed(int16_t limit_seconds, bool keep_cr, std::string* line = nullptr);

// Closes current_file; true when every byte stored reached it. A full disk, a removed
// medium or an error at close gives false.
bool close_upload_file();
// As close_upload_file, for a file that is not the whole of what was asked for (an abort,
// a dump with bad records): one that was to replace an existing file does not; it stays
// beside it (part_kept), named in selected_file_name, and the old file keeps its place.
bool close_unfinished_upload_file(bool& part_kept);

// Row 23 blanked, then from column 1 the closing message when written, followed by where
// the part is when one was kept beside the file it was to replace; else a one-line write
// error naming the file, so that an incomplete file is never reported as complete.
void show_upload_result(bool written, const char* message, bool part_kept = false);

// What the closing message of an abort adds when the device was still sending when the
// stop sequence gave up.
inline constexpr const char* still_sending_note = "  -  Corvane Did Not Fall Silent";

}  // namespace peltra
