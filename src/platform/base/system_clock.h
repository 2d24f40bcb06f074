// The system's own clocks, read where no host stands between (the real hosts, and the
// deadlines of a network line's connection).
#pragma once

#include <cstdint>
#include <ctime>

namespace peltra {

// Microseconds on one of the system's clocks.
uint64_t clock_us(clockid_t clock);

}  // namespace peltra
