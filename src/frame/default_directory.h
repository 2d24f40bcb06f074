// The default directory (the working directory, which the program never changes) and the
// fitting of names and paths into the rows of the screen.
#pragma once

#include <cstddef>
#include <string>

namespace peltra {

// Fills directory with the drive's current directory: "/" for the root, else the absolute
// path without a trailing '/'. Drive 0 is the current drive, the only one Linux has: any
// other gives 15 (invalid drive). Returns 0, or an error code with directory unchanged.
int get_current_directory(int drive, std::string& directory);

// Directory strings end in '/', as DOS ones ended in a backslash; an empty string stays
// empty (it stands for the current directory wherever a path is expected).
void end_with_separator(std::string& directory);

// The default directory as the prompts show it, ending in '/'; empty when the system
// cannot tell it.
std::string default_directory_string();

// Writes before, text and after at (row, column). The text is a Linux path (UTF-8, shown
// in CP437) or a name as typed (already CP437, shown as it is), never the two joined: a
// typed name joins a path through linux_name. When the whole would run past the end of
// the row it is shortened at its front to "..." and its tail, so nothing wraps onto the
// next row.
void write_fitted(int row, int column, const char* before, const std::string& text,
                  const char* after);

}  // namespace peltra
