/*
 * Both time-of-day getters share one locked reader that splits the wall clock into UTC fields;
 * GetPts asks the platform instead, without that lock.
 */
#include "core/sys_time.h"

#include <sys/time.h>

#include <cstdio>
#include <ctime>
#include <mutex>

#include "core/osal/osal.h"
#include "platform/clock.h"
#include "platform/mpi_sys.h"

namespace {
OsalMutex g_sysTimeLock;
}  // namespace

namespace {
// The time of day as a SysTime with `last` in its eighth field; the clock's seconds.
timeval ReadSysTime(SysTime* pTime, bool withMs) {
  std::lock_guard<OsalMutex> g(g_sysTimeLock);
  timeval tv{};
  plat::WallClockNow(&tv);
  time_t t = tv.tv_sec;
  tm parts{};
  // The result counts years from 1900 and months from 0: May 2024 arrives as 124 and 4, hence the
  // offsets below.
  gmtime_r(&t, &parts);
  // Cut, not rounded: 999999 microseconds give 999, so the field stays below 1000.
  const uint16_t last = withMs ? static_cast<uint16_t>(tv.tv_usec / 1000) : 0;
  *pTime = {static_cast<uint16_t>(parts.tm_year + 1900), static_cast<uint16_t>(parts.tm_mon + 1),
            static_cast<uint16_t>(parts.tm_wday),        static_cast<uint16_t>(parts.tm_mday),
            static_cast<uint16_t>(parts.tm_hour),        static_cast<uint16_t>(parts.tm_min),
            static_cast<uint16_t>(parts.tm_sec),         last};
  return tv;
}
}  // namespace

void GetSysTime(SysTime* pTime) {
  if (!pTime) return;
  ReadSysTime(pTime, false);
}

// The seconds and milliseconds come from the record's own clock reading, so they agree; all three
// pointers must be valid.
void GetSysTimeMs(SysTime* pTime, uint32_t* pSec, uint32_t* pMs) {
  const timeval tv = ReadSysTime(pTime, true);
  *pSec = static_cast<uint32_t>(tv.tv_sec);
  *pMs = static_cast<uint32_t>(tv.tv_usec / 1000);
}

uint64_t GetPts() {
  HI_U64 pts = 0;
  if (HI_S32 r = HI_MPI_SYS_GetCurPts(&pts); r != HI_SUCCESS) {
    printf("func %s line %d HI_MPI_SYS_GetCurPts failed 0x%x\n", "GetPts", 111, r);
    return 0;
  }
  return pts;
}
