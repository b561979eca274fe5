// The producer words of the PcivStreamHead in front of every packed-stream record a
// further chip sends to the host (the head's `chan` is the encode record).
#pragma once

#include <cstdint>
#include <cstring>

#include "core/wire/pciv_stream_head.h"

namespace stream_head {
inline constexpr uint32_t kType = 48;         // record type
inline constexpr uint32_t kLength = 52;       // packed bytes, record head included
inline constexpr uint32_t kPtsLow = 56;       // PTS in microseconds, low and high word
inline constexpr uint32_t kPtsHigh = 60;
inline constexpr uint32_t kFrameCount = 64;   // video frames of the record so far
inline constexpr uint32_t kKeyFrame = 68;     // 1 for a key frame
// Analysis records (types 76 and 77) carry their delivery code where streams keep the
// high PTS word.
inline constexpr uint32_t kDeliveryCode = 60;
static_assert(kKeyFrame + 4 <= offsetof(PcivStreamHead, release));

inline void Put(PcivStreamHead* h, uint32_t off, uint32_t v) {
  uint8_t b[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                  static_cast<uint8_t>(v >> 24)};
  std::memcpy(reinterpret_cast<uint8_t*>(h) + off, b, 4);
}
inline uint32_t Get(const PcivStreamHead& h, uint32_t off) {
  uint8_t b[4];
  std::memcpy(b, reinterpret_cast<const uint8_t*>(&h) + off, 4);
  return b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
}
}  // namespace stream_head
