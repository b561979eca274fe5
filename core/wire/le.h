// Little-endian byte readers and writers for wire formats.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Moves integers to and from bytes one at a time, lowest byte first, so pointers need no
// alignment, but the caller must provide 2, 4 or 8 accessible bytes.
static_assert(std::endian::native == std::endian::little,
              "wire structs are laid out for little-endian targets");

namespace wire {

inline uint16_t RdLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline uint32_t RdLe32(const uint8_t* p) {
  // Each byte is widened before its shift because 0x80 or more shifted left by 24 would not fit a
  // signed int.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}
inline uint64_t RdLe64(const uint8_t* p) {
  return static_cast<uint64_t>(RdLe32(p)) | (static_cast<uint64_t>(RdLe32(p + 4)) << 32);
}
inline void WrLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void WrLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
inline void WrLe64(uint8_t* p, uint64_t v) {
  WrLe32(p, static_cast<uint32_t>(v));
  WrLe32(p + 4, static_cast<uint32_t>(v >> 32));
}

}  // namespace wire
