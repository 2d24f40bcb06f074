// A whole-file check told on stderr, one problem a line, in the form compilers use and
// editors jump to (vim's quickfix, Emacs' compile mode): FILE:LINE:COLUMN: error: text, as
// visible_text shows it.
#pragma once

#include <string>

#include "transfer/file_check.h"

namespace peltra {

// Every kept diagnostic, then, when some were only counted, how many more there were.
void print_diagnostics(const std::string& file, const FileCheck& check);

}  // namespace peltra
