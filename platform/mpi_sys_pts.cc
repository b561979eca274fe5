// SYS: the PTS clock of the media platform.
#include <atomic>

#include "platform/clock.h"
#include "platform/mpi_sys.h"
#include "platform/mpi_sys_calls.h"

namespace {
// PTS = monotonic clock + offset; InitPtsBase moves the offset. The PTS is a 64-bit
// counter: any base the host gives is taken, and the sums wrap as the counter does.
std::atomic<uint64_t> g_ptsOffsetUs{0};

HI_S32 SetBase(HI_U64 u64PtsBase) {
  g_ptsOffsetUs = static_cast<uint64_t>(u64PtsBase) - static_cast<uint64_t>(plat::MonotonicUs());
  return HI_SUCCESS;
}
}  // namespace

HI_S32 HI_MPI_SYS_InitPtsBase(HI_U64 u64PtsBase) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_SYS_InitPtsBase", "%llu", static_cast<unsigned long long>(u64PtsBase))) return r;
  return SetBase(u64PtsBase);
}

HI_S32 HI_MPI_SYS_SyncPts(HI_U64 u64PtsBase) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_SYS_SyncPts", "%llu", static_cast<unsigned long long>(u64PtsBase))) return r;
  return SetBase(u64PtsBase);
}

HI_S32 HI_MPI_SYS_GetCurPts(HI_U64* pu64CurPts) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_SYS_GetCurPts")) return r;
  if (!pu64CurPts) return HI_ERR_SYS_NULL_PTR;
  *pu64CurPts = static_cast<HI_U64>(static_cast<uint64_t>(plat::MonotonicUs()) + g_ptsOffsetUs.load());
  return HI_SUCCESS;
}
