// What download-program does with its file before the port: the whole file read as the
// download reads it, its problems told on stderr as FILE:LINE:COLUMN: severity: text.
#pragma once

#include <string>

namespace peltra {

// current_file (open on file) read whole and rewound. False, with status set, when it has
// errors (strict: or warnings): then nothing is to be sent.
bool check_program_file(const std::string& file, bool strict, int& status);

// --dry-run: what the download of current_file would send, on stdout, with each button's
// number and line count, each mask, each sector with its mask; the problems on stderr.
// The exit status: 2 when the file has errors (strict: or warnings), else 0.
int dry_run_program(const std::string& file, bool strict);

}  // namespace peltra
