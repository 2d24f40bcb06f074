// A download's bytes held whole in memory, as an anonymous file that is opened by a path like
// any other: standard input (which can be read only once, and may be a pipe) read to its
// end before it is checked, so that what is sent is what was checked; and the one copy
// that the command on several ports checks and gives to the command on each port.
#pragma once

#include <string>

namespace peltra {

struct MemoryCopy {
    int descriptor = -1;
    std::string path;  // /proc/self/fd/N: each open of it reads from the start
};

// The most a copy holds: far more than any file a download sends, and a bound on what a
// pipe without end (or a mistaken device) may take.
constexpr size_t memory_copy_limit = 64 * 1024 * 1024;

// Reads descriptor to its end into a new memory file. False with error set (the reason,
// in a few words) when it cannot be read or held, or holds more than memory_copy_limit.
bool copy_into_memory(int descriptor, MemoryCopy& copy, std::string& error);

}  // namespace peltra
