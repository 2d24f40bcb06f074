// Text outside blocks that looks like a clause and is none: a keyword joined to its number
// or parted from it by a tab, or a word in capitals one letter away from a keyword (a
// letter changed, two swapped, one missing or one more), followed by its number. The
// download reads such text as the rest of the prose, so the clause its author meant never
// reaches the device. At the start of a line and in capitals it is an error; elsewhere, or
// a keyword in small letters, a warning. Prose in small letters ("sectors 2 and 3", "Task 1:")
// is never flagged.
#pragma once

#include <string>

#include "transfer/file_check.h"

namespace peltra {

class KeywordLookalikes {
  public:
    explicit KeywordLookalikes(FileCheck& check) : check_(check) {}

    // Each character the reader reads (or the end of the file, any negative c), at its
    // place; outside when it is read outside a block and outside any clause.
    void take(int c, bool outside, unsigned line, unsigned column);

  private:
    enum class Phase { between, word, gap, number };

    void begin_word(int c, unsigned line, unsigned column);
    void look_at(int c);
    void finish(bool colon);

    FileCheck& check_;
    Phase phase_ = Phase::between;
    bool line_blank_ = true;  // only spaces and tabs so far on this line
    bool after_alphanumeric_ = false;
    std::string word_, gap_, number_;
    bool word_at_line_start_ = false;
    unsigned line_ = 0, column_ = 0;  // of the word's first letter
};

}  // namespace peltra
