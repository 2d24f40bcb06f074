// The process's working directory. The program never changes it, so it stays the directory
// that was current when the program started, and every relative name is resolved against it.
#pragma once

#include <string>

namespace peltra {

// Fills path with the absolute path ("/" for the root, no trailing '/' otherwise) and
// returns 0; on failure returns the system's error number and leaves path alone.
int current_directory(std::string& path);

}  // namespace peltra
