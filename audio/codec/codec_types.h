// Types shared by the audio codec libraries.
#pragma once

#include <cstdint>

// Result of the codec libraries: 1 success, 0x80000000 plus a small number otherwise.
using LibResult = uint32_t;
constexpr LibResult kLibOk = 1;

// Memory request of the audio codecs, in their field order.
struct CodecMemTab {
  void* base;
  uint32_t size;
  uint32_t alignment;
};

// Memory request of the other algorithm libraries.
struct MemTab {
  uint32_t size;
  uint32_t alignment;
  void* base;
};

// The shared version-word layout.
constexpr uint32_t LibVersionWord(uint32_t major, uint32_t minor, uint32_t rev, uint32_t year, uint32_t month,
                                  uint32_t day) {
  return major << 26 | minor << 21 | rev << 16 | (year - 2000) << 9 | month << 5 | day;
}

// Lays a state struct into a caller's block when it fits and is aligned for it.
template <typename T>
T* StateIn(void* base, uint32_t size) {
  if (!base || size < sizeof(T) || reinterpret_cast<uintptr_t>(base) % alignof(T) != 0) return nullptr;
  return static_cast<T*>(base);
}
