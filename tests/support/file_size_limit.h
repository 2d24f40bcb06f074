// A file-size limit (what `ulimit -f` sets) for the length of one test: every write that
// would take a file past it fails with EFBIG, as a write to a full disk fails with ENOSPC.
// SIGXFSZ is ignored meanwhile, as the program ignores it.
#pragma once

#include <sys/resource.h>

#include <csignal>
#include <cstddef>

namespace peltra::testing {

class FileSizeLimit {
  public:
    explicit FileSizeLimit(size_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit previous_limit_{};
    struct sigaction previous_action_ {};
};

}  // namespace peltra::testing
