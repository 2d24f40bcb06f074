#include "cli/memory_copy.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/files/text_file.h"

namespace peltra {

namespace {

// True when from was read to its end; false with errno set when a read or write failed,
// or with errno EFBIG when more than memory_copy_limit came.
bool copy_bytes(int from, int to) {
    char buffer[16384];
    size_t copied = 0;
    for (;;) {
        ssize_t got = read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return got == 0;
        copied += static_cast<size_t>(got);
        if (copied > memory_copy_limit) {
            errno = EFBIG;
            return false;
        }
        if (!write_all(to, buffer, static_cast<size_t>(got))) return false;
    }
}

}  // namespace

bool copy_into_memory(int descriptor, MemoryCopy& copy, std::string& error) {
    errno = 0;
    copy.descriptor = memfd_create("peltra-file", MFD_CLOEXEC);
    if (copy.descriptor < 0 || !copy_bytes(descriptor, copy.descriptor)) {
        error = errno == EFBIG ? "more than " + std::to_string(memory_copy_limit >> 20) +
                                     " MiB, more than any file a download sends"
                               : std::strerror(errno != 0 ? errno : EIO);
        if (copy.descriptor >= 0) close(copy.descriptor);
        copy.descriptor = -1;
        return false;
    }
    copy.path = "/proc/self/fd/" + std::to_string(copy.descriptor);
    return true;
}

}  // namespace peltra
