// The host's own time in milliseconds: the machine's monotonic clock, never scaled
// (the chips' clock may run at DSPMEDIA_CLOCK_RATE; waits and timeouts do not).
#pragma once

#include <cstdint>

uint64_t RealMs();
