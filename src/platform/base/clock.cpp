/*
 * Turns the installed host's microsecond clock and sleep into whole seconds, speaker ticks and
 * pause steps.
 */
#include "platform/base/clock.h"

#include "platform/base/host.h"

namespace peltra {

time_t current_time() {
    // The division drops the fraction: 1,999,999 microseconds still reads as 1.
    return static_cast<time_t>(host().monotonic_us() / 1'000'000);
}

double seconds_between(time_t end, time_t start) {
    return difftime(end, start);
}

void sound_tone(int frequency_hz, int ticks) {
    host().tone(frequency_hz, ticks);
    // tone() does not wait, so the sleep supplies the length: 18 ticks give 989,010 microseconds.
    // The 64-bit cast keeps the product from overflowing int.
    host().sleep_us(static_cast<uint64_t>(ticks) * 1000000 * 10 / 182);
}

void counting_pause(unsigned count) {
    // 50,000 steps of 20 microseconds make one second.
    host().sleep_us(static_cast<uint64_t>(count) * pause_step_us);
}

}  // namespace peltra
