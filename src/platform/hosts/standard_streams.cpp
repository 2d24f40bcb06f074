#include "platform/hosts/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace peltra {

void secure_standard_streams() {
    for (int descriptor = STDIN_FILENO; descriptor <= STDERR_FILENO; ++descriptor) {
        if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
        // open gives the lowest free descriptor: this one, as those below it are open by now.
        if (open("/dev/null", O_RDWR) < 0) return;
    }
    signal(SIGPIPE, SIG_IGN);
}

}  // namespace peltra
