// VB: the configuration of the common pools. Blocks take physical memory only when
// they are handed out, so a configuration costs nothing until the pools are used.
#include "platform/mpi_vb.h"

#include <cstring>
#include <mutex>

#include "core/osal/osal.h"
#include "platform/mmz.h"
#include "platform/mpi_sys_calls.h"

namespace {

struct VbState {
  OsalMutex lock;
  bool configured = false;
  bool inited = false;
  VB_CONF_S conf{};
};

VbState& State() {
  static VbState* s = new VbState;
  return *s;
}

// Pools are used in order; a pool of zero blocks ends the list.
HI_S32 CheckConf(const VB_CONF_S& c) {
  if (c.u32MaxPoolCnt == 0 || c.u32MaxPoolCnt > VB_MAX_POOLS) return HI_ERR_VB_ILLEGAL_PARAM;
  for (const auto& p : c.astCommPool) {
    if (p.u32BlkCnt == 0) continue;
    if (p.u32BlkSize == 0) return HI_ERR_VB_ILLEGAL_PARAM;
    if (!memchr(p.acMmzName, 0, sizeof(p.acMmzName)) || !plat::MmzZoneKnown(p.acMmzName))
      return HI_ERR_VB_ILLEGAL_PARAM;
  }
  return HI_SUCCESS;
}

}  // namespace

HI_S32 HI_MPI_VB_SetConf(const VB_CONF_S* pstVbConf) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VB_SetConf", "max=%u", pstVbConf ? pstVbConf->u32MaxPoolCnt : 0)) return r;
  if (!pstVbConf) return HI_ERR_VB_NULL_PTR;
  if (HI_S32 r = CheckConf(*pstVbConf)) return r;
  VbState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  if (s.inited) return HI_ERR_VB_BUSY;
  s.conf = *pstVbConf;
  s.configured = true;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VB_GetConf(VB_CONF_S* pstVbConf) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VB_GetConf")) return r;
  if (!pstVbConf) return HI_ERR_VB_NULL_PTR;
  VbState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  if (!s.configured) return HI_ERR_VB_NOT_CONFIG;
  *pstVbConf = s.conf;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VB_Init() {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VB_Init")) return r;
  VbState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  if (!s.configured) return HI_ERR_VB_NOT_CONFIG;
  s.inited = true;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_VB_Exit() {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VB_Exit")) return r;
  VbState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  s.inited = false;
  return HI_SUCCESS;
}

namespace plat {
bool VbInited() {
  VbState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  return s.inited;
}
}  // namespace plat
