// Physically contiguous media memory in the zone the machine variant chooses.
#pragma once

#include <cstdint>

// Allocates `size` bytes under `name` ("vbBuf" when null), cached when `bCached` is
// non-zero. Returns the platform result; only on 0 are the addresses stored.
int32_t AllocMmzMem(uint32_t size, uint32_t* pPhyAddr, void** ppVirAddr, const char* name, int32_t bCached);
// The zone AllocMmzMem uses for `name` on this chip: null for the default zone.
const char* MmzZoneForName(uint32_t viType, uint32_t dspIdx, const char* name);
