// current_file read one character at a time for a download.
#pragma once

#include "frame/program_state.h"
#include "platform/files/text_file.h"

namespace peltra {

constexpr int end_of_file = -1;

// Once the end of the file has been met, every later read reports it again (the text
// file keeps it until a seek): a clause cut short by the end cannot read on, and the
// download stops instead of looping.
class FileCharacters {
  public:
    // The next character (0..255), or end_of_file.
    int next() { return read_char(program.current_file.get()); }
};

}  // namespace peltra
