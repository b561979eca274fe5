// Start routines that are not built yet note themselves in the platform's call log,
// so that one log shows the order of the system start, platform calls included; a
// test can also make such a routine fail.
#pragma once

#include <cstdint>

// Records `step`; returns 0, or the failure a test injected for it.
int32_t StartTraceNote(const char* step);
