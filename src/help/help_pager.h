// The help pager: one topic of an open help file, a page a screen.
#pragma once

#include "platform/files/text_file.h"

namespace peltra {

// Finds the topic whose marker carries topic_code (code_width characters, compared
// exactly) and shows it page by page: any key turns the page, PgUp goes back, F10 leaves.
// Returns 0 (after the error beep) when no marker carries the code, -1 when the topic was
// shown and left. Either way the file is back at its start.
int help_pager(TextFile* file, const char* topic_code, int code_width);

}  // namespace peltra
