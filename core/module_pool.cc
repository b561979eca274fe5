/*
 * Hands out channel numbers per module and keeps a store of byte values, as two independent halves
 * with a lock each. For channels, the callers find the module's pool with FindPool and then search
 * or change its taken flags under g_chanPoolLock. The byte store works on entries that are either
 * in the pool or open for the next put, under g_valuePoolLock.
 */
#include "core/module_pool.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/osal/osal.h"

namespace {

struct ChanPool {
  int32_t modId;
  uint32_t slots;
  uint8_t* taken;
};

uint8_t g_vdecSlots[64], g_groupSlots[144], g_vpssSlots[128], g_rgnSlots[1024];
ChanPool g_chanPools[] = {
    {kPoolModVdec, 64, g_vdecSlots},
    {kPoolModGroup, 144, g_groupSlots},
    {kPoolModVpss, 128, g_vpssSlots},
    {kPoolModRgn, 1024, g_rgnSlots},
};
OsalMutex g_chanPoolLock;

struct ValueEntry {
  uint8_t value;
  uint8_t inPool;
};
ValueEntry g_valuePools[kModulePools][kModulePoolEntries];
OsalMutex g_valuePoolLock;

// Runs without the lock, since the ids and slot counts it reads do not change; only the taken
// flags do. The line number is a fixed value the caller passes for the log.
ChanPool* FindPool(int32_t modId, const char* func, int line) {
  for (ChanPool& p : g_chanPools)
    if (p.modId == modId) return &p;
  printf("Func %s line %d modId %d not supported\n", func, line, modId);
  return nullptr;
}

// The caller holds g_chanPoolLock, so finding and marking a slot is one step. On a full pool
// *pChan keeps its value.
int32_t TakeLowest(ChanPool& p, uint32_t* pChan) {
  for (uint32_t i = 0; i < p.slots; ++i) {
    if (p.taken[i]) continue;
    p.taken[i] = 1;
    *pChan = i;
    return 0;
  }
  return -1;
}

bool PoolIndexOk(uint32_t pool, const char* func) {
  if (pool < kModulePools) return true;
  printf("Func %s pool %u not supported\n", func, pool);
  return false;
}

}  // namespace

void InitModuleChan() {
  std::lock_guard<OsalMutex> g(g_chanPoolLock);
  for (ChanPool& p : g_chanPools) std::memset(p.taken, 0, p.slots);
}

int32_t QueModuleChan(int32_t modId, uint32_t* pChan) {
  ChanPool* p = FindPool(modId, "QueModuleChan", 136);
  if (!p || !pChan) return -1;
  std::lock_guard<OsalMutex> g(g_chanPoolLock);
  return TakeLowest(*p, pChan);
}

int32_t QueModuleChanWithGivenNum(int32_t modId, uint32_t wanted, uint32_t* pChan) {
  ChanPool* p = FindPool(modId, "QueModuleChanWithGivenNum", 199);
  if (!p || !pChan) return -1;
  std::lock_guard<OsalMutex> g(g_chanPoolLock);
  // The range test comes first, so a number past the end never indexes the flags and falls through
  // to the lowest free slot.
  if (wanted < p->slots && !p->taken[wanted]) {
    p->taken[wanted] = 1;
    *pChan = wanted;
    return 0;
  }
  return TakeLowest(*p, pChan);
}

int32_t DeQueModuleChan(int32_t modId, uint32_t chan) {
  ChanPool* p = FindPool(modId, "DeQueModuleChan", 266);
  if (!p) return -1;
  if (chan >= p->slots) {
    printf("Func %s modId %d chan %u outside the pool of %u\n", "DeQueModuleChan", modId, chan, p->slots);
    return -1;
  }
  std::lock_guard<OsalMutex> g(g_chanPoolLock);
  // Freeing a slot that is already free changes nothing and still returns 0.
  p->taken[chan] = 0;
  return 0;
}

void InitModulePool() {
  std::lock_guard<OsalMutex> g(g_valuePoolLock);
  // Clears pool 0, which is the whole store while kModulePools is 1.
  std::memset(g_valuePools[0], 0, sizeof(g_valuePools[0]));
}

int32_t PutModulePool(uint32_t pool, uint8_t value) {
  if (!PoolIndexOk(pool, "PutModulePool")) return -1;
  std::lock_guard<OsalMutex> g(g_valuePoolLock);
  for (ValueEntry& e : g_valuePools[pool]) {
    if (e.inPool) continue;
    e = {value, 1};
    return 0;
  }
  return -1;
}

int32_t GetModulePool(uint32_t pool, uint8_t* pValue) {
  if (!PoolIndexOk(pool, "GetModulePool") || !pValue) return -1;
  std::lock_guard<OsalMutex> g(g_valuePoolLock);
  // The lowest entry goes out first, not the oldest: after putting 10 and 11, getting 10 and
  // putting 200, the next get returns 200.
  for (ValueEntry& e : g_valuePools[pool]) {
    if (!e.inPool) continue;
    e.inPool = 0;
    *pValue = e.value;
    return 0;
  }
  return -1;
}
