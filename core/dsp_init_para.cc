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

DspInitPara* AttachDspInitPara() {
  if (g_pDspInitPara) return g_pDspInitPara;
  char name[plat::kPhysNameLen];
  DspInitParaRegionName(plat::LocalChipId(), name, sizeof(name));
  plat::PhysRegion r{};
  if (plat::PhysAttach() && plat::PhysFind(name, &r) && r.size >= sizeof(DspInitPara)) {
    g_pDspInitPara = static_cast<DspInitPara*>(plat::PhysToVirt(r.base, sizeof(DspInitPara)));
  }
  if (!g_pDspInitPara) g_pDspInitPara = static_cast<DspInitPara*>(std::calloc(1, sizeof(DspInitPara)));
  return g_pDspInitPara;
}

bool IsDspReady() {
  return g_pDspInitPara && __atomic_load_n(&g_pDspInitPara->readyFlag, __ATOMIC_ACQUIRE) != 0;
}
