#include "platform/base/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace peltra {

// The entry is looked at before the open, so that no device is ever opened (opening one can
// do things of its own), and the open does not wait: a FIFO put there in the meantime would
// hold it. What was opened is looked at again before waiting is turned back on for its reads
// and writes.
int open_regular_file(const std::string& path, int flags) {
    struct stat status;
    if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) return -1;
    int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

std::string read_regular_file(const std::string& path, size_t limit) {
    int fd = open_regular_file(path, O_RDONLY);
    if (fd < 0) return "";
    std::string text(limit, '\0');
    size_t got = 0;
    while (got < limit) {
        ssize_t count = read(fd, text.data() + got, limit - got);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        got += static_cast<size_t>(count);
    }
    close(fd);
    text.resize(got);
    return text;
}

}  // namespace peltra
