/*
 * Lowers the process's file-size limit and later undoes its steps in reverse, so SIGXFSZ stays
 * ignored for as long as the limit holds.
 */
#include "support/file_size_limit.h"

#include <gtest/gtest.h>

namespace peltra::testing {

FileSizeLimit::FileSizeLimit(size_t bytes) {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous_action_);
    getrlimit(RLIMIT_FSIZE, &previous_limit_);
    rlimit limit = previous_limit_;
    // Only the soft limit is lowered, so an unprivileged process may raise it again.
    limit.rlim_cur = bytes;
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) ADD_FAILURE() << "cannot limit the file size";
}

FileSizeLimit::~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_limit_);
    sigaction(SIGXFSZ, &previous_action_, nullptr);
}

}  // namespace peltra::testing
