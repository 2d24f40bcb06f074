// current_file read one character at a time for a download.
#pragma once

#include "platform/text_file.h"
#include "shell/program_state.h"

namespace peltra {

constexpr int end_of_file = -1;

// Once the end of the file (or a Ctrl-Z) has been met, every later read reports the end
// again without touching the file: a clause cut short by the end cannot read on, and the
// download stops instead of looping.
class FileCharacters {
  public:
    // The next character (0..255), or end_of_file.
    int next() {
        if (ended_) return end_of_file;
        int c = read_char(current_file);
        ended_ = c < 0;
        return ended_ ? end_of_file : c;
    }

  private:
    bool ended_ = false;
};

}  // namespace peltra
