/*
 * Folds a clock's seconds and nanoseconds into one microsecond count, dropping the remainder.
 */
#include "platform/base/system_clock.h"

namespace peltra {

uint64_t clock_us(clockid_t clock) {
    timespec now;
    clock_gettime(clock, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000 + static_cast<uint64_t>(now.tv_nsec) / 1000;
}

}  // namespace peltra
