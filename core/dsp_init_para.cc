/*
 * Finds the parameter block of this chip once and publishes its address in g_pDspInitPara for all
 * other users. The attach looks for a named region of shared memory and falls back to zeroed
 * process memory; the ready check reads the flag inside whichever block was published, and answers
 * false until there is one.
 */
#include "core/dsp_init_para.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "platform/physmem.h"
#include "platform/run_env.h"

DspInitPara* g_pDspInitPara = nullptr;

void DspInitParaRegionName(int32_t chip, char* name, uint32_t len) {
  std::snprintf(name, len, "DspInitPara%d", chip);
}

// The message thread attaches while other threads already poll IsDspReady: the
// pointer is published and read atomically.
DspInitPara* AttachDspInitPara() {
  // An earlier attach wins: the same block is returned and nothing is looked up again.
  if (DspInitPara* d = __atomic_load_n(&g_pDspInitPara, __ATOMIC_ACQUIRE)) return d;
  char name[plat::kPhysNameLen];
  DspInitParaRegionName(plat::LocalChipId(), name, sizeof(name));
  plat::PhysRegion r{};
  DspInitPara* d = nullptr;
  // A region smaller than the structure is passed over, since reading its last fields would run
  // past the mapping.
  if (plat::PhysAttach() && plat::PhysFind(name, &r) && r.size >= sizeof(DspInitPara)) {
    d = static_cast<DspInitPara*>(plat::PhysToVirt(r.base, sizeof(DspInitPara)));
  }
  // Zeroed memory leaves readyFlag at 0, so IsDspReady stays false until the flag is set.
  if (!d) d = static_cast<DspInitPara*>(std::calloc(1, sizeof(DspInitPara)));
  // The release store pairs with the acquire loads, so a thread that sees the pointer also sees
  // the block as it was prepared before.
  __atomic_store_n(&g_pDspInitPara, d, __ATOMIC_RELEASE);
  return d;
}

bool IsDspReady() {
  const DspInitPara* d = __atomic_load_n(&g_pDspInitPara, __ATOMIC_ACQUIRE);
  // The flag is loaded with acquire order, so what was written before a release store of the flag
  // is visible once this returns true.
  return d && __atomic_load_n(&d->readyFlag, __ATOMIC_ACQUIRE) != 0;
}
