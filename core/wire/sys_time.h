// The 16-byte time record of results and stream frames.
#pragma once

#include <cstddef>
#include <cstdint>

struct SysTime {
  uint16_t year;
  uint16_t month;    // 1 to 12
  uint16_t weekday;  // 0 Sunday to 6
  uint16_t day;
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint16_t zero;
};
static_assert(sizeof(SysTime) == 16);
static_assert(offsetof(SysTime, second) == 12);
