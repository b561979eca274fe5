/*
 * Keeps named memory budgets and the list of blocks charged to them, while the memory itself comes
 * from the physical allocator. MmzAlloc checks the zone's room, takes a region, maps it and only
 * then records it; MmzFree finds the record by its start address and gives the charge back. Zones
 * and blocks sit in one process-wide state under one lock, so the two change together.
 */
#include "platform/mmz.h"

#include <mutex>

#include "core/osal/osal.h"
#include "platform/physmem.h"

namespace plat {
namespace {

constexpr uint32_t kMmzAlign = 64;
constexpr int kVencZones = 32;

struct Zone {
  std::string name;
  uint32_t size;
  uint32_t used;
};

struct MmzState {
  OsalMutex lock;
  std::vector<Zone> zones;
  std::vector<MmzBlock> blocks;
};

std::vector<Zone> BoardZones() {
  std::vector<Zone> z = {{"", 256u << 20, 0}, {"ddr1", 256u << 20, 0}, {"ddr_hd", 32u << 20, 0},
                         {"hd", 32u << 20, 0}, {"hd1", 32u << 20, 0},  {"cvbs", 32u << 20, 0}};
  // HD boards give each main encoder channel a zone of its own.
  for (int i = 0; i < kVencZones; ++i) z.push_back({"venc" + std::to_string(i), 32u << 20, 0});
  return z;
}

MmzState& State() {
  // Allocated once and never deleted, so the state stays usable for calls made during static
  // destruction at exit.
  static MmzState* s = [] {
    auto* st = new MmzState;
    st->zones = BoardZones();
    return st;
  }();
  return *s;
}

// The result points into the zones vector: use it only under the lock and before a zone is added
// or erased.
Zone* FindZone(MmzState& s, const char* zone) {
  std::string z = zone ? zone : "";
  for (Zone& each : s.zones)
    if (each.name == z) return &each;
  return nullptr;
}

}  // namespace

bool MmzZoneKnown(const char* zone) {
  MmzState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  return FindZone(s, zone) != nullptr;
}

void MmzSetZone(const char* zone, uint32_t bytes) {
  MmzState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  Zone* z = FindZone(s, zone);
  if (!z && bytes) {
    s.zones.push_back({zone ? zone : "", bytes, 0});
  } else if (z && bytes) {
    z->size = bytes;
  } else if (z) {
    // Blocks of the removed zone stay listed and keep their memory; MmzFree still frees them and
    // skips the refund when it finds no zone.
    s.zones.erase(s.zones.begin() + (z - s.zones.data()));
  }
}

void MmzReset() {
  MmzState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  for (const MmzBlock& b : s.blocks) PhysFree(b.phys);
  s.blocks.clear();
  s.zones = BoardZones();
}

int32_t MmzAlloc(const char* zone, const char* name, uint32_t len, uint32_t* phys, void** virt) {
  if (len == 0 || !phys || !virt || !PhysAttach()) return -1;
  MmzState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  Zone* z = FindZone(s, zone);
  if (!z || len > z->size - z->used) return -1;
  uint32_t p = 0;
  if (PhysAlloc(name ? name : "", len, kMmzAlign, &p) != 0) return -1;
  void* v = PhysToVirt(p, len);
  if (!v) {
    PhysFree(p);
    return -1;
  }
  // Charged after both steps that can fail, so a failure leaves the budget as it was. The charge
  // is the length asked for, not rounded to kMmzAlign: 100 bytes cost 100, not 128.
  z->used += len;
  s.blocks.push_back({z->name, name ? name : "", p, len});
  *phys = p;
  *virt = v;
  return 0;
}

int32_t MmzFree(uint32_t phys) {
  MmzState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  for (auto it = s.blocks.begin(); it != s.blocks.end(); ++it) {
    if (it->phys != phys) continue;
    if (Zone* z = FindZone(s, it->zone.c_str())) z->used -= it->len;
    PhysFree(phys);
    s.blocks.erase(it);
    return 0;
  }
  return -1;
}

std::vector<MmzBlock> MmzBlocks() {
  MmzState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  return s.blocks;
}

uint32_t MmzZoneUsed(const char* zone) {
  MmzState& s = State();
  std::lock_guard<OsalMutex> g(s.lock);
  Zone* z = FindZone(s, zone);
  return z ? z->used : 0;
}

}  // namespace plat
