// Media memory zones: named budgets of the run's physical memory. A block of a
// zone is a region of the shared physical file, so other chips and the host
// emulator reach it by its physical address.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// The zones the board provides, with their default sizes in bytes: the default zone
// "" and "ddr1" of 256 MiB, "ddr_hd", "hd", "hd1", "cvbs" and "venc0" to "venc31" (one
// per main encoder channel of an HD board) of 32 MiB.
bool MmzZoneKnown(const char* zone);
// Sets a zone's size (a new zone when unknown); 0 removes it.
void MmzSetZone(const char* zone, uint32_t bytes);
// Back to the board's zones, every block forgotten (the physical regions are freed).
void MmzReset();

// Takes `len` bytes of `zone` (null is the default zone) under `name`; 0, or -1 for
// an unknown zone, a zone without room or no physical memory.
int32_t MmzAlloc(const char* zone, const char* name, uint32_t len, uint32_t* phys, void** virt);
// Returns a block; -1 when `phys` starts no block.
int32_t MmzFree(uint32_t phys);

struct MmzBlock {
  std::string zone;
  std::string name;
  uint32_t phys;
  uint32_t len;
};
std::vector<MmzBlock> MmzBlocks();
uint32_t MmzZoneUsed(const char* zone);

}  // namespace plat
