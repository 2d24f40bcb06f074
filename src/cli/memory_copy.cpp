#include "cli/memory_copy.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/text_file.h"

namespace peltra {

namespace {

bool copy_bytes(int from, int to) {
    char buffer[16384];
    for (;;) {
        ssize_t got = read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return got == 0;
        if (!write_all(to, buffer, static_cast<size_t>(got))) return false;
    }
}

}  // namespace

bool copy_into_memory(int descriptor, MemoryCopy& copy, std::string& error) {
    errno = 0;
    copy.descriptor = memfd_create("peltra-file", MFD_CLOEXEC);
    if (copy.descriptor < 0 || !copy_bytes(descriptor, copy.descriptor)) {
        error = std::strerror(errno != 0 ? errno : EIO);
        return false;
    }
    copy.path = "/proc/self/fd/" + std::to_string(copy.descriptor);
    return true;
}

}  // namespace peltra
