// Bump allocator over the caller's one block: each piece starts 16-byte aligned, is
// cleared, and fails (null) when it would pass the block's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class FdBump {
 public:
  FdBump(void* base, size_t size) : base_(static_cast<uint8_t*>(base)), size_(size) {}
  void* Take(size_t n) {
    const size_t at = Round16(used_);
    if (at > size_ || n > size_ - at) return nullptr;
    used_ = at + n;
    std::memset(base_ + at, 0, n);
    return base_ + at;
  }
  template <typename T>
  T* Take(size_t count = 1) {
    return static_cast<T*>(Take(sizeof(T) * count));
  }
  size_t used() const { return Round16(used_); }
  static constexpr size_t Round16(size_t n) { return (n + 15) & ~size_t{15}; }

 private:
  uint8_t* base_;
  size_t size_;
  size_t used_ = 0;
};
