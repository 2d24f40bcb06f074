/*
 * Holds the one host pointer that the platform layer reaches through host().
 */
#include "platform/base/host.h"

#include <poll.h>

namespace peltra {

namespace {
// Not owned: whoever installs a host keeps it alive while it is in use. It is null until
// install_host is called, and host() dereferences it without a check, so installation has to come
// first.
Host* installed = nullptr;
}

short SerialLine::wait_events() const {
    return POLLIN;
}

Host& host() {
    return *installed;
}

void install_host(Host* h) {
    installed = h;
}

}  // namespace peltra
