// The run's physical address space: one sparse shared file ($DSPMEDIA_RUN/phys) that
// every chip process and the host emulator map. Physical addresses are 32-bit
// offsets into it. A table at its start records named regions, so that any process
// can take a region and every other one can find it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

inline constexpr uint32_t kPhysDefaultSize = 0x40000000;  // 1 GiB
inline constexpr uint32_t kPhysAllocBase = 0x00100000;    // below: the region table
inline constexpr uint32_t kPhysMaxRegions = 512;
inline constexpr uint32_t kPhysNameLen = 32;

struct PhysRegion {
  char name[kPhysNameLen];
  uint32_t base;
  uint32_t size;
  int32_t owner;  // chip id of the process that took it
  uint32_t inUse;
};

// Creates (or empties) the file at `path` with `size` bytes and maps it.
bool PhysCreate(const std::string& path, uint32_t size = kPhysDefaultSize);
// Maps the run's file; true when it is (or already was) mapped.
bool PhysAttach();
void PhysDetach();
uint32_t PhysSize();

// The mapping of [phys, phys + len), or null when any of it lies outside the file.
void* PhysToVirt(uint32_t phys, uint32_t len);
// The physical address of a mapped byte; false for anything outside the mapping.
bool VirtToPhys(const void* virt, uint32_t* phys);

// Takes `size` bytes aligned to `align` (a power of two, at least 16); 0 or -1.
int32_t PhysAlloc(const char* name, uint32_t size, uint32_t align, uint32_t* phys);
// Takes the region at exactly [base, base + size); -1 when any of it is taken.
int32_t PhysAllocAt(const char* name, uint32_t base, uint32_t size);
int32_t PhysFree(uint32_t phys);
// The first region in use under `name`; false when there is none.
bool PhysFind(const char* name, PhysRegion* out);
std::vector<PhysRegion> PhysRegions();

}  // namespace plat
