// Where the program's data files (the help files) are found: the current directory first,
// then share/peltra beside the installed program (found from the program's own path, so
// any install prefix works), then peltra/ under $XDG_DATA_HOME (default ~/.local/share)
// and under each folder of $XDG_DATA_DIRS (default /usr/local/share:/usr/share).
#pragma once

#include <string>

namespace peltra {

// The name to open for the data file name: the current directory's file of that name in any
// case (as DOS found it), else its path in the first folder above that has it;
// empty when none has.
std::string find_data_file(const char* name);

}  // namespace peltra
