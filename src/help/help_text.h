// A help file as the viewer reads it. Lines are read at most 80 characters at a time, and
// every piece counts as a line of its own; the first character gives a line its role.
//
// File layout: the index (every line before the first topic marker), then the topics. A
// topic marker is a line that starts with a backslash and carries the topic code in the
// characters right after it; a line that starts with a backquote breaks a topic into
// pages. Markers and page breaks are never shown.
#pragma once

#include "platform/files/text_file.h"

namespace peltra {

class HelpLines {
  public:
    explicit HelpLines(TextFile* file) : file_(file) {}

    // Reads the next line; false at the end of the file.
    bool next();
    bool is_topic_marker() const { return line_[0] == '\\'; }
    bool is_page_break() const { return line_[0] == '`'; }
    // True when the marker carries code, code_width (1 or 2) characters compared exactly.
    bool marks_topic(const char* code, int code_width) const;
    // Writes the line as console output at the cursor.
    void show();

  private:
    TextFile* file_;
    char line_[81] = {};  // 80 characters of a line and the terminator
    // The last line shown filled its row to the last column, so the console has already
    // moved to the next row.
    bool row_filled_ = false;
};

}  // namespace peltra
