// VB: the configuration of the common pools. Blocks take physical memory only when
// they are handed out, so a configuration costs nothing until the pools are used.
#include "platform/mpi_vb.h"

#include <cstring>
#include <mutex>
#include <vector>

#include "core/osal/osal.h"
#include "platform/mmz.h"
#include "platform/mpi_sys_calls.h"

namespace {

// The configuration outlives HI_MPI_VB_Exit, which clears only inited and the blocks, so Init may
// follow again without SetConf.
struct VbState {
  OsalMutex lock;
  bool configured = false;
  bool inited = false;
  VB_CONF_S conf{};
  // Handed-out blocks; a handle is an index, a free slot has pool VB_INVALID_POOLID.
  struct Blk {
    VB_POOL pool = VB_INVALID_POOLID;
    HI_U32 phys = 0;
  };
  std::vector<Blk> blocks;
  // Blocks handed out per common pool; must match the occupied slots in blocks.
  HI_U32 used[VB_MAX_COMM_POOLS] = {};
};

VbState& State() {
  static VbState* s = new VbState;
  return *s;
}

// Pools are used in order; a pool of zero blocks ends the list.
HI_S32 CheckConf(const VB_CONF_S& c) {
  if (c.u32MaxPoolCnt == 0 || c.u32MaxPoolCnt > VB_MAX_POOLS) return HI_ERR_VB_ILLEGAL_PARAM;
  for (const auto& p : c.astCommPool) {
    // An unused entry is passed over whatever its size and zone, and the entries after it are
    // still checked.
    if (p.u32BlkCnt == 0) continue;
    if (p.u32BlkSize == 0) return HI_ERR_VB_ILLEGAL_PARAM;
    // The terminator is looked for first, because the name is then used as a C string.
    if (!memchr(p.acMmzName, 0, sizeof(p.acMmzName)) || !plat::MmzZoneKnown(p.acMmzName))
      return HI_ERR_VB_ILLEGAL_PARAM;
  }
  return HI_SUCCESS;
}

// Null and the empty string both name the default zone and so compare equal.
bool SameZone(const char* a, const char* b) { return strcmp(a ? a : "", b ? b : "") == 0; }

// Every handed-out block back to its zone (lock held).
void FreeBlocks(VbState& s) {
  // Free slots hold no memory and must be skipped. Clearing the list and the counters together
  // keeps them in step, and all old handles stop naming a block.
  for (VbState::Blk& b : s.blocks)
    if (b.pool != VB_INVALID_POOLID) plat::MmzFree(b.phys);
  s.blocks.clear();
  for (HI_U32& u : s.used) u = 0;
}

const VbState::Blk* FindBlk(const VbState& s, VB_BLK h) {
  if (h >= s.blocks.size() || s.blocks[h].pool == VB_INVALID_POOLID) return nullptr;
  return &s.blocks[h];
}

}  // namespace

HI_S32 HI_MPI_VB_SetConf(const VB_CONF_S* pstVbConf) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VB_SetConf", "max=%u", pstVbConf ? pstVbConf->u32MaxPoolCnt : 0)) return r;
  if (!pstVbConf) return HI_ERR_VB_NULL_PTR;
  // Checked before anything is stored, so a refused configuration leaves the previous one in
  // force.
  if (HI_S32 r = CheckConf(*pstVbConf)) return r;
  VbState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  // Blocks and counters refer to pools by index, so the pools must not change while VB runs.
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
  // Memory goes back even when callers still hold handles, so they must stop using the blocks
  // before Exit.
  FreeBlocks(s);
  return HI_SUCCESS;
}

VB_BLK HI_MPI_VB_GetBlock(VB_POOL Pool, HI_U32 u32BlkSize, const char* pcMmzName) {
  if (plat::MpiEnter("HI_MPI_VB_GetBlock", "pool=%d,size=%u,zone=%s", static_cast<HI_S32>(Pool), u32BlkSize,
                     pcMmzName ? pcMmzName : ""))
    return VB_INVALID_HANDLE;
  VbState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  if (!s.inited || u32BlkSize == 0) return VB_INVALID_HANDLE;
  for (HI_U32 i = 0; i < VB_MAX_COMM_POOLS; ++i) {
    const auto& p = s.conf.astCommPool[i];
    // A named pool is matched by index alone and its zone is ignored; an index of 16 or more
    // matches nothing.
    const bool wanted = Pool == VB_INVALID_POOLID ? SameZone(p.acMmzName, pcMmzName) : Pool == i;
    if (!wanted || p.u32BlkCnt == 0 || p.u32BlkSize < u32BlkSize || s.used[i] >= p.u32BlkCnt) continue;
    HI_U32 phys = 0;
    void* virt = nullptr;
    // Takes the pool's full block size, not the size asked for: 608256 bytes from a pool of 700000
    // use 700000. If the zone is out of memory the search ends here, with no counter changed.
    if (plat::MmzAlloc(p.acMmzName, "vb", p.u32BlkSize, &phys, &virt) != 0) return VB_INVALID_HANDLE;
    ++s.used[i];
    VB_BLK h = 0;
    while (h < s.blocks.size() && s.blocks[h].pool != VB_INVALID_POOLID) ++h;
    // The lowest free slot is reused and the list grows only when none is left, so a released
    // handle value can later name a new block.
    if (h == s.blocks.size()) s.blocks.emplace_back();
    s.blocks[h] = {i, phys};
    return h;
  }
  return VB_INVALID_HANDLE;
}

HI_S32 HI_MPI_VB_ReleaseBlock(VB_BLK Block) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_VB_ReleaseBlock", "blk=%u", Block)) return r;
  VbState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  if (!FindBlk(s, Block)) return HI_ERR_VB_ILLEGAL_PARAM;
  VbState::Blk& b = s.blocks[Block];
  plat::MmzFree(b.phys);
  // Must come before the slot is reset, which overwrites the pool index with VB_INVALID_POOLID.
  // FindBlk has refused free slots, so a second release cannot lower the counter again.
  --s.used[b.pool];
  b = VbState::Blk{};
  return HI_SUCCESS;
}

HI_U32 HI_MPI_VB_Handle2PhysAddr(VB_BLK Block) {
  if (plat::MpiEnter("HI_MPI_VB_Handle2PhysAddr", "blk=%u", Block)) return 0;
  VbState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  const VbState::Blk* b = FindBlk(s, Block);
  return b ? b->phys : 0;
}

VB_POOL HI_MPI_VB_Handle2PoolId(VB_BLK Block) {
  if (plat::MpiEnter("HI_MPI_VB_Handle2PoolId", "blk=%u", Block)) return VB_INVALID_POOLID;
  VbState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  const VbState::Blk* b = FindBlk(s, Block);
  return b ? b->pool : VB_INVALID_POOLID;
}

namespace plat {
bool VbInited() {
  VbState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  return s.inited;
}
}  // namespace plat
