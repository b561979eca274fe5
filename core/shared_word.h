// Words that one thread writes while others read them without a lock: flags, a
// channel's signal and standard, and the status and progress counters that are
// copied for the host. They are read and written through these __atomic accesses, so
// that the structs holding them (wire formats, shared memory) stay plain.
#pragma once

#include <cstdint>
#include <cstring>

inline uint32_t LoadShared(const uint32_t& w) { return __atomic_load_n(&w, __ATOMIC_ACQUIRE); }
inline void StoreShared(uint32_t& w, uint32_t v) { __atomic_store_n(&w, v, __ATOMIC_RELEASE); }
// Adds one to a progress counter; more than one thread may bump the same one.
inline void BumpShared(uint32_t& w) { __atomic_fetch_add(&w, 1u, __ATOMIC_RELAXED); }

// Stores `n` words from `src` into words that other threads read meanwhile, word by
// word.
inline void StoreSharedWords(uint32_t* dst, const void* src, size_t n) {
  const auto* in = static_cast<const uint8_t*>(src);
  for (size_t i = 0; i < n; ++i) {
    uint32_t v;
    std::memcpy(&v, in + i * sizeof(uint32_t), sizeof(v));
    __atomic_store_n(&dst[i], v, __ATOMIC_RELEASE);
  }
}

// Copies `n` words that other threads keep writing, word by word; the copy may hold
// words from slightly different moments, but each word is whole.
inline void CopySharedWords(void* dst, const uint32_t* src, size_t n) {
  auto* out = static_cast<uint8_t*>(dst);
  for (size_t i = 0; i < n; ++i) {
    const uint32_t v = __atomic_load_n(&src[i], __ATOMIC_RELAXED);
    std::memcpy(out + i * sizeof(uint32_t), &v, sizeof(v));
  }
}
