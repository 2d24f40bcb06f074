// The two prompts that obtain a data file: one to read and send to the device, one to
// store what the device sends. Both sit on rows 17 to 24 of a screen their caller has built
// (title, and the directory listing on rows 5 to 14), show the default directory and
// default_extension, complete a name typed without a dot, and open F1's directory browser.
// A typed name is resolved as DOS resolved it (dos_names.h: DEMO.CVE for "demo"), and
// selected_file_name then holds the name of the file as found, for every message to show.
#pragma once

#include <functional>
#include <string>

#include "platform/files/text_file.h"

namespace peltra {

// A look at a source file before anything of it is sent, with current_file open on it
// (and rewound by the check when it reads). An empty result takes the file; otherwise the
// result is the start of the row-22 message that names the file and asks for another,
// as "Bad Record in Line 3 of" gives: Bad Record in Line 3 of  "NAME"  -  Try Again.
using SourceCheck = std::function<std::string()>;

// Whether a check's words leave room on row 22 for the whole of selected_file_name, so
// that a check can fall back to shorter words where a long name would be cut.
bool source_refusal_fits(const std::string& words);

// An existing file opened for reading into current_file: false, with none open, when the
// user left with F10 or an empty line. A name without a dot is tried as typed, then with
// "." and default_extension; a name that opens in neither form is reported and asked for
// again. The name as opened is left in selected_file_name. A file that check refuses is
// closed and reported, and another name is asked for.
bool source_file_prompt(SourceCheck check = nullptr);

// A file opened for writing (created or emptied) or appending into current_file: false,
// with none open, when the user left with F10 or an empty line, or when the open failed.
// A name without a dot always gets "." and default_extension. An existing file is only
// touched after the user's answer: A appends, O overwrites, anything else asks for another
// name. The name as opened is left in selected_file_name.
bool destination_file_prompt();

}  // namespace peltra
