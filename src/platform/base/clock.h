// The seconds clock of the time-outs, and the pauses of the program.
#pragma once

#include <ctime>

namespace peltra {

// Whole seconds of the host's monotonic clock. A time-out compares whole seconds as it did
// on the calendar clock (a limit of N ends more than N-1 and at most N seconds after the
// start reading), but on a clock that no one steps.
time_t current_time();
// Elapsed seconds from start to end as a floating-point value.
double seconds_between(time_t end, time_t start);

// The speaker: frequency in Hz for ticks of the BIOS clock (1/18.2 s); the call lasts
// that long. The terminal can only ring its bell, so that is what the user hears.
void sound_tone(int frequency_hz, int ticks);

// A counting pause of count steps, with a real time base so that it lasts the same on
// every machine: each step is pause_step_us microseconds.
constexpr unsigned pause_step_us = 20;
void counting_pause(unsigned count);

}  // namespace peltra
