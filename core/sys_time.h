// Time of day as a SysTime record, and the current PTS.
#pragma once

#include <cstdint>

#include "core/wire/sys_time.h"

// The time of day in coordinated universal time.
void GetSysTime(SysTime* pTime);
// The current PTS in microseconds; 0 when the platform fails.
uint64_t GetPts();
