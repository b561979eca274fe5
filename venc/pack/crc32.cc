/*
 * Computes the CRC a byte at a time from a table built at compile time, and offers the same result
 * byte-swapped.
 */
#include "venc/pack/crc32.h"

#include <array>

namespace {

// Entry i is what byte i, placed in the top bits, leaves after eight single-bit steps.
constexpr std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i << 24;
    for (int b = 0; b < 8; ++b) c = (c & 0x80000000u) ? (c << 1) ^ 0x04C11DB7u : c << 1;
    t[i] = c;
  }
  return t;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();

}  // namespace

uint32_t Crc32Mpeg2(const uint8_t* data, size_t len) {
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = 0; i < len; ++i) crc = (crc << 8) ^ kTable[(crc >> 24) ^ data[i]];
  return crc;
}

uint32_t CalcCrc32(const uint8_t* data, size_t len) {
  uint32_t c = Crc32Mpeg2(data, len);
  return (c >> 24) | ((c >> 8) & 0xFF00u) | ((c << 8) & 0xFF0000u) | (c << 24);
}
