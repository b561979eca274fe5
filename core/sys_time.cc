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

void GetSysTime(SysTime* pTime) {
  if (!pTime) return;
  std::lock_guard<OsalMutex> g(g_sysTimeLock);
  timeval tv{};
  plat::WallClockNow(&tv);
  time_t t = tv.tv_sec;
  tm parts{};
  gmtime_r(&t, &parts);
  *pTime = {static_cast<uint16_t>(parts.tm_year + 1900), static_cast<uint16_t>(parts.tm_mon + 1),
            static_cast<uint16_t>(parts.tm_wday),        static_cast<uint16_t>(parts.tm_mday),
            static_cast<uint16_t>(parts.tm_hour),        static_cast<uint16_t>(parts.tm_min),
            static_cast<uint16_t>(parts.tm_sec),         0};
}

uint64_t GetPts() {
  HI_U64 pts = 0;
  if (HI_S32 r = HI_MPI_SYS_GetCurPts(&pts); r != HI_SUCCESS) {
    printf("func %s line %d HI_MPI_SYS_GetCurPts failed 0x%x\n", "GetPts", 111, r);
    return 0;
  }
  return pts;
}
