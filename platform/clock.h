// The clock seam: a settable wall clock (never the machine's) and a monotonic
// microsecond clock for PTS.
//
// DSPMEDIA_CLOCK_RATE (a number, default 1) runs both clocks faster for tests.
#pragma once

#include <sys/time.h>

#include <cstdint>

namespace plat {

// The chip's time of day (the machine's plus what SetWallClock moved it by).
void WallClockNow(timeval* tv);
// Sets the chip's time of day to `secondsSinceEpoch`.
void SetWallClock(int64_t secondsSinceEpoch);
// Microseconds since an arbitrary start shared by all processes, never going back.
uint64_t MonotonicUs();
// Sleeps `us` microseconds of the (possibly fast) clock.
void SleepUs(uint64_t us);

}  // namespace plat
