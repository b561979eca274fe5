/*
 * Maps one shared file into the process and hands out named regions of it, recorded in a table at
 * the file's start. PhysCreate or PhysAttach must succeed first; until then the region and
 * translation calls fail or return nothing. Two locks do different jobs: Mapping's mutex covers
 * mapping and unmapping within this process, while the mutex inside the file covers the table
 * across processes. Addresses are offsets from the mapping's base, so each process may map the
 * file at a different place.
 */
#include "platform/physmem.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "platform/run_env.h"

namespace plat {
namespace {

constexpr uint32_t kPhysMagic = 0x50485953;  // "SYHP"

// Lives in the file itself, so every process that maps it must agree on this layout. regionCount
// counts the slots ever used, not those in use: a freed slot stays below it with inUse 0.
struct PhysHeader {
  uint32_t magic;
  uint32_t size;
  uint32_t regionCount;
  uint32_t reserved;
  pthread_mutex_t lock;  // process-shared, robust
  PhysRegion regions[kPhysMaxRegions];
};
// Allocation starts at kPhysAllocBase, so a larger table would be overwritten by the first region.
static_assert(sizeof(PhysHeader) <= kPhysAllocBase);

struct Mapping {
  std::mutex lock;
  uint8_t* base = nullptr;
  uint32_t size = 0;
};

Mapping& Map() {
  // Never deleted, so it stays usable while other statics are destroyed at exit.
  static Mapping* m = new Mapping;
  return *m;
}

PhysHeader* Header() { return reinterpret_cast<PhysHeader*>(Map().base); }

bool MapFile(int fd, uint32_t size) {
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (p == MAP_FAILED) return false;
  Map().base = static_cast<uint8_t*>(p);
  Map().size = size;
  return true;
}

// Needs a mapped file, since the mutex is inside it; callers test Map().base before they construct
// one.
class HeaderLock {
 public:
  HeaderLock() {
    // EOWNERDEAD means a process died holding the lock and this one now owns it. Without the
    // consistent call, the unlock would leave the mutex unusable for everyone.
    if (pthread_mutex_lock(&Header()->lock) == EOWNERDEAD) pthread_mutex_consistent(&Header()->lock);
  }
  ~HeaderLock() { pthread_mutex_unlock(&Header()->lock); }
};

bool Overlaps(const PhysHeader* h, uint32_t base, uint32_t size) {
  for (uint32_t i = 0; i < h->regionCount; ++i) {
    const PhysRegion& r = h->regions[i];
    // Ranges are half-open, so regions that only touch do not overlap. Callers have already
    // checked base + size against the mapping, so the sums fit in 32 bits.
    if (r.inUse && base < r.base + r.size && r.base < base + size) return true;
  }
  return false;
}

// The caller holds HeaderLock and has ruled out overlap. Freed slots are reused before the table
// grows; -1 means that all kPhysMaxRegions are in use.
int32_t Record(PhysHeader* h, const char* name, uint32_t base, uint32_t size) {
  PhysRegion* slot = nullptr;
  for (uint32_t i = 0; i < h->regionCount; ++i)
    if (!h->regions[i].inUse) {
      slot = &h->regions[i];
      break;
    }
  if (!slot) {
    if (h->regionCount >= kPhysMaxRegions) return -1;
    slot = &h->regions[h->regionCount++];
  }
  std::memset(slot, 0, sizeof(*slot));
  // The stored name holds at most 31 characters and its terminator, so names must fit that to be
  // found by PhysFind.
  std::snprintf(slot->name, sizeof(slot->name), "%s", name ? name : "");
  slot->base = base;
  slot->size = size;
  slot->owner = LocalChipId();
  slot->inUse = 1;
  return 0;
}

}  // namespace

bool PhysCreate(const std::string& path, uint32_t size) {
  std::lock_guard<std::mutex> g(Map().lock);
  if (Map().base) {
    munmap(Map().base, Map().size);
    Map().base = nullptr;
  }
  if (size < kPhysAllocBase * 2) return false;
  int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  bool ok = ftruncate(fd, size) == 0 && MapFile(fd, size);
  // The mapping outlives the descriptor.
  close(fd);
  if (!ok) return false;
  PhysHeader* h = Header();
  std::memset(h, 0, sizeof(*h));
  pthread_mutexattr_t a;
  pthread_mutexattr_init(&a);
  // The mutex sits in memory shared by processes, and robust mode is what makes a lock return
  // EOWNERDEAD instead of hanging after its owner dies.
  pthread_mutexattr_setpshared(&a, PTHREAD_PROCESS_SHARED);
  pthread_mutexattr_setrobust(&a, PTHREAD_MUTEX_ROBUST);
  pthread_mutex_init(&h->lock, &a);
  pthread_mutexattr_destroy(&a);
  h->size = size;
  // Stored last, with release order, so a process that reads the magic in PhysAttach also sees the
  // finished mutex and size.
  __atomic_store_n(&h->magic, kPhysMagic, __ATOMIC_RELEASE);
  return true;
}

bool PhysAttach() {
  std::lock_guard<std::mutex> g(Map().lock);
  if (Map().base) return true;
  int fd = open(RunPath("phys").c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st{};
  bool ok = fstat(fd, &st) == 0 && st.st_size >= static_cast<off_t>(kPhysAllocBase * 2) &&
            st.st_size <= static_cast<off_t>(0xFFFFFFFFu) && MapFile(fd, static_cast<uint32_t>(st.st_size));
  close(fd);
  if (ok && __atomic_load_n(&Header()->magic, __ATOMIC_ACQUIRE) != kPhysMagic) {
    munmap(Map().base, Map().size);
    Map().base = nullptr;
    ok = false;
  }
  return ok;
}

void PhysDetach() {
  std::lock_guard<std::mutex> g(Map().lock);
  if (Map().base) munmap(Map().base, Map().size);
  Map().base = nullptr;
  Map().size = 0;
}

uint32_t PhysSize() { return Map().size; }

void* PhysToVirt(uint32_t phys, uint32_t len) {
  Mapping& m = Map();
  // Comparing len with the space left avoids phys + len, which could wrap. With 64 MiB mapped,
  // phys 0x3FFFFFC leaves 4 bytes, so len 8 gives null.
  if (!m.base || phys < kPhysAllocBase || phys > m.size || len > m.size - phys) return nullptr;
  return m.base + phys;
}

bool VirtToPhys(const void* virt, uint32_t* phys) {
  Mapping& m = Map();
  auto* p = static_cast<const uint8_t*>(virt);
  if (!m.base || p < m.base + kPhysAllocBase || p >= m.base + m.size) return false;
  *phys = static_cast<uint32_t>(p - m.base);
  return true;
}

int32_t PhysAlloc(const char* name, uint32_t size, uint32_t align, uint32_t* phys) {
  if (!Map().base || size == 0 || !phys) return -1;
  if (align < 16) align = 16;
  // A power of two shares no bit with itself minus one; 48 & 47 is 32, so 48 is refused.
  if (align & (align - 1)) return -1;
  PhysHeader* h = Header();
  HeaderLock g;
  // First fit: try the start of the space and the end of every region.
  uint64_t candidates[kPhysMaxRegions + 1];
  uint32_t n = 0;
  candidates[n++] = kPhysAllocBase;
  for (uint32_t i = 0; i < h->regionCount; ++i)
    if (h->regions[i].inUse) candidates[n++] = static_cast<uint64_t>(h->regions[i].base) + h->regions[i].size;
  uint64_t best = UINT64_MAX;
  for (uint32_t i = 0; i < n; ++i) {
    // Rounds up in 64 bits, so a region ending near 4 GiB cannot wrap. An end at 0x101388 with
    // align 64 becomes 0x1013C0.
    uint64_t base = (candidates[i] + align - 1) & ~static_cast<uint64_t>(align - 1);
    if (base + size > Map().size) continue;
    if (Overlaps(h, static_cast<uint32_t>(base), size)) continue;
    if (base < best) best = base;
  }
  if (best == UINT64_MAX || Record(h, name, static_cast<uint32_t>(best), size) != 0) return -1;
  *phys = static_cast<uint32_t>(best);
  return 0;
}

int32_t PhysAllocAt(const char* name, uint32_t base, uint32_t size) {
  if (!Map().base || size == 0 || base < kPhysAllocBase || base > Map().size || size > Map().size - base)
    return -1;
  PhysHeader* h = Header();
  HeaderLock g;
  if (Overlaps(h, base, size)) return -1;
  return Record(h, name, base, size);
}

// Takes only the exact base of a region, not an address within it. The owner is not compared, so
// one process can free what another took.
int32_t PhysFree(uint32_t phys) {
  if (!Map().base) return -1;
  PhysHeader* h = Header();
  HeaderLock g;
  for (uint32_t i = 0; i < h->regionCount; ++i)
    if (h->regions[i].inUse && h->regions[i].base == phys) {
      h->regions[i].inUse = 0;
      return 0;
    }
  return -1;
}

// Searches in slot order, and slots are reused, so among equal names the first found need not be
// the oldest. `out` may be null to test for presence only.
bool PhysFind(const char* name, PhysRegion* out) {
  if (!Map().base || !name) return false;
  PhysHeader* h = Header();
  HeaderLock g;
  for (uint32_t i = 0; i < h->regionCount; ++i)
    if (h->regions[i].inUse && std::strncmp(h->regions[i].name, name, kPhysNameLen) == 0) {
      if (out) *out = h->regions[i];
      return true;
    }
  return false;
}

std::vector<PhysRegion> PhysRegions() {
  std::vector<PhysRegion> v;
  if (!Map().base) return v;
  PhysHeader* h = Header();
  HeaderLock g;
  for (uint32_t i = 0; i < h->regionCount; ++i)
    if (h->regions[i].inUse) v.push_back(h->regions[i]);
  return v;
}

}  // namespace plat
