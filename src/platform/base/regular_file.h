// Files that must be regular files, opened without ever touching a device or waiting: in
// their place a FIFO would hold the open (or the read) until another program came to its
// other end, and a terminal device, once opened, raises DTR and RTS and waits for a byte.
// Data files are opened this way, and so are the kernel's small text files (sysfs
// attributes, the console list), where a tree that is not the kernel's may hold anything.
#pragma once

#include <cstddef>
#include <string>

namespace peltra {

// A descriptor for path with the open(2) flags given (O_CREAT makes a missing file), or
// -1 when path is no regular file (after links) or cannot be opened. Its reads and writes
// wait as a regular file's do.
int open_regular_file(const std::string& path, int flags);

// At most limit bytes from the start of path; empty when it is no regular file or cannot
// be read.
std::string read_regular_file(const std::string& path, size_t limit);

}  // namespace peltra
