#include "platform/serial/line_registry.h"

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>

namespace peltra {

namespace {

constexpr int slot_count = 4;
std::atomic<int> slots[slot_count] = {-1, -1, -1, -1};

}  // namespace

bool register_line_fd(int fd) {
    for (auto& slot : slots) {
        int empty = -1;
        if (slot.compare_exchange_strong(empty, fd)) return true;
    }
    return false;
}

void forget_line_fd(int fd) {
    for (auto& slot : slots) {
        int held = fd;
        slot.compare_exchange_strong(held, -1);
    }
}

bool line_device_open(dev_t device) {
    for (auto& slot : slots) {
        struct stat st;
        int fd = slot.load();
        if (fd >= 0 && fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device) {
            return true;
        }
    }
    return false;
}

// TIOCMBIC is not on the POSIX list of async-signal-safe calls, but it is a plain system
// call with no user-space state; HUPCL drops the lines at close() as well.
void hang_up_lines_now() {
    for (auto& slot : slots) {
        int fd = slot.exchange(-1);
        if (fd < 0) continue;
        int lines = TIOCM_DTR | TIOCM_RTS;
        ioctl(fd, TIOCMBIC, &lines);
        tcflush(fd, TCOFLUSH);
        close(fd);
    }
}

}  // namespace peltra
