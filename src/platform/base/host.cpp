#include "platform/base/host.h"

namespace peltra {

namespace {
Host* installed = nullptr;
}

Host& host() {
    return *installed;
}

void install_host(Host* h) {
    installed = h;
}

}  // namespace peltra
