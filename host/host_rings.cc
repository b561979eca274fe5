/*
 * Takes a chip's rings one after another by name, stopping at the first failure without giving
 * back those already taken.
 */
#include "host/host_rings.h"

#include <cstdio>

#include "platform/physmem.h"

int32_t AllocChipRings(uint32_t chip, ChipRings* out) {
  for (uint32_t n = 0; n < kTransChanCnt; ++n) {
    char name[plat::kPhysNameLen];
    std::snprintf(name, sizeof(name), "hostRing%u_%u", chip, n);
    if (plat::PhysAlloc(name, kHostRingSize[n], 4096, &out->phys[n]) != 0) return -1;
    out->size[n] = kHostRingSize[n];
  }
  return 0;
}
