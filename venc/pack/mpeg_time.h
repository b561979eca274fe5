// The 13818-1 time fields that the PS muxer and the TS packer share. Callers hold
// 45 kHz counts (the 90 kHz clock halved); the clock written is twice the count.
#pragma once

#include <cstdint>

#include "venc/pack/byte_io.h"

namespace pack {

inline uint64_t Clock90k(uint32_t count45k) { return static_cast<uint64_t>(count45k) * 2; }

// The 5-byte PTS of a PES header: '0010', PTS[32..30], marker, PTS[29..15], marker,
// PTS[14..0], marker.
inline void PutPesPts(ByteWriter& w, uint32_t pts45k) {
  const uint64_t pts = Clock90k(pts45k);
  BitWriter b(w);
  b.Put(4, 0x2);
  b.Put(3, pts >> 30);
  b.Put(1, 1);
  b.Put(15, pts >> 15);
  b.Put(1, 1);
  b.Put(15, pts);
  b.Put(1, 1);
}

}  // namespace pack
