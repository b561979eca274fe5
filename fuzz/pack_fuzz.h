// Shared pieces of the packer fuzz targets: the piece data (the input's bytes when it
// has enough, else a fixed pattern, so that pieces of any size up to 300,000 bytes
// stay deterministic), output buffers whose end is the end of an allocation (a write
// past outSize is an ASan report), and a big-endian reader for the checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "fuzz/svc_fuzz_util.h"

namespace fuzzpack {

inline constexpr uint32_t kMaxPiece = 300000;
inline constexpr uint32_t kMaxOut = 2 * kMaxPiece + 65536;

inline const uint8_t* Pattern() {
  static uint8_t* p = [] {
    auto* b = new uint8_t[kMaxPiece];
    uint32_t x = 0x12345678;
    for (uint32_t i = 0; i < kMaxPiece; ++i) {
      x = x * 1103515245u + 12345u;
      b[i] = static_cast<uint8_t>(x >> 24);
    }
    return b;
  }();
  return p;
}

// `len` bytes of piece data: the rest of the input when it holds that many, else the
// pattern with the input's bytes over its start.
inline const uint8_t* Piece(fuzzsvc::Reader* in, uint32_t len) {
  if (in->n >= len) {
    const uint8_t* p = in->p;
    in->p += len;
    in->n -= len;
    return p;
  }
  static uint8_t* buf = new uint8_t[kMaxPiece];
  std::memcpy(buf, Pattern(), len);
  in->Bytes(buf, len);
  return buf;
}

// An output buffer of `size` bytes ending where its allocation ends.
inline uint8_t* OutTail(uint32_t size) {
  static uint8_t* buf = new uint8_t[kMaxOut];
  return buf + (kMaxOut - size);
}

inline uint32_t Be16(const uint8_t* p) { return static_cast<uint32_t>(p[0]) << 8 | p[1]; }
inline uint32_t Be32(const uint8_t* p) { return Be16(p) << 16 | Be16(p + 2); }

}  // namespace fuzzpack

// A property the output must have; a failure names itself and aborts (a finding).
#define FUZZ_CHECK(cond)                                                              \
  do {                                                                               \
    if (!(cond)) {                                                                   \
      std::fprintf(stderr, "check failed: %s (%s:%d)\n", #cond, __FILE__, __LINE__); \
      std::abort();                                                                  \
    }                                                                                \
  } while (0)

namespace fuzzpack {

}  // namespace fuzzpack
