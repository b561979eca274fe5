// Time of day as a SysTime record, and the current PTS.
#pragma once

#include <cstdint>

#include "core/wire/sys_time.h"

// The time of day in coordinated universal time.
void GetSysTime(SysTime* pTime);
// The same with the milliseconds in its eighth field, and the time as seconds since
// the epoch and milliseconds (no time zone, like the analysis libraries' times).
void GetSysTimeMs(SysTime* pTime, uint32_t* pSec, uint32_t* pMs);
// The current PTS in microseconds; 0 when the platform fails.
uint64_t GetPts();
