#include <gtest/gtest.h>

#include <cstdint>

#include "platform/base/clock.h"
#include "platform/base/host.h"
#include "platform/hosts/command_host.h"

namespace peltra {
namespace {

constexpr uint64_t second = 1'000'000;

// A real host whose system clocks a test sets: the calendar clock may be stepped, as NTP,
// the user or a resume from suspend steps it; the monotonic clock only runs.
class SteppedClocks : public CommandHost {
  public:
    uint64_t monotonic = 100 * second + 300'000;
    uint64_t calendar = 1'800'000'000 * second + 900'000;

    void run(uint64_t us) {
        monotonic += us;
        calendar += us;
    }

  protected:
    uint64_t system_clock_us(clockid_t clock) override {
        return clock == CLOCK_MONOTONIC ? monotonic : calendar;
    }
};

// A limit of 2 seconds, read from a start 0.3 into a second, passes at the second whole
// second after that start reading, whether the calendar clock went back an hour meanwhile
// (which would hang the wait) or forward (which would end it at once); and a wait still
// ends just after the next whole second of the clock the limits are counted on.
TEST(MachineClock, AStepOfTheCalendarClockNeitherHangsNorHurriesATimeOut) {
    for (int64_t step_seconds : {-3600, 3600}) {
        SteppedClocks host;
        install_host(&host);
        time_t start = current_time();
        host.run(500'000);
        host.calendar += static_cast<uint64_t>(step_seconds * static_cast<int64_t>(second));
        EXPECT_EQ(seconds_between(current_time(), start), 0.0) << step_seconds;
        EXPECT_EQ(host.wait_within_second_ms(1000), 200) << step_seconds;
        host.run(1'199'999);
        EXPECT_EQ(seconds_between(current_time(), start), 1.0) << step_seconds;
        host.run(1);
        EXPECT_EQ(seconds_between(current_time(), start), 2.0) << step_seconds;
        install_host(nullptr);
    }
}

}  // namespace
}  // namespace peltra
