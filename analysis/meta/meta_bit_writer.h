// The bit writer of the analysis-metadata records and the value forms they share.
//
// Every record is written into the caller's MetaOutBuf through one MetaBitWriter,
// which never writes past the capacity: a record that does not fit leaves the writer
// failed and the encoder answers kMetaErrRoom. Values are masked to their field widths.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "core/wire/le.h"
#include "venc/pack/byte_io.h"

inline constexpr uint32_t kMetaOk = 1;
inline constexpr uint32_t kMetaErrNull = 0x80000000;
inline constexpr uint32_t kMetaErrRoom = 0x80000001;
inline constexpr uint32_t kMetaErrSize = 0x80000002;     // width or height above 8191
inline constexpr uint32_t kMetaErrTargets = 0x80000003;  // more than 30 targets
inline constexpr uint32_t kMetaMismatch = 0;             // alert-list count mismatch

inline constexpr uint32_t kMetaMaxSize = 8191;
inline constexpr uint32_t kMetaMaxTargets = 30;
inline constexpr uint32_t kMetaMaxVertices = 10;

// The caller's output descriptor.
struct MetaOutBuf {
  uint16_t width;   // picture size by which normalised target coordinates are scaled
  uint16_t height;
  uint8_t* buffer;
  uint32_t capacity;
  uint32_t length;  // out: bytes of the finished record
};

struct MetaBitWriter {
  explicit MetaBitWriter(const MetaOutBuf& out)
      : width(out.width), height(out.height), bytes(out.buffer, out.capacity), bits(bytes) {}
  MetaBitWriter(const MetaBitWriter&) = delete;
  MetaBitWriter& operator=(const MetaBitWriter&) = delete;

  void Put(uint32_t n, uint64_t value) { bits.Put(n, value); }
  void ByteAlign() { bits.Flush(); }
  bool Ok() const { return bytes.Ok(); }
  uint32_t Length() const { return static_cast<uint32_t>(bytes.Pos()); }
  // ORs flag bits into a byte already written (the records' padded flags).
  void OrByte(size_t pos, uint8_t v) {
    if (bytes.Ok() && pos < bytes.Pos()) *bytes.At(pos) |= v;
  }

  uint16_t width;
  uint16_t height;
  pack::ByteWriter bytes;
  pack::BitWriter bits;
};

// A little-endian single-precision float of an input record.
inline float MetaRdF32(const uint8_t* p) { return std::bit_cast<float>(wire::RdLe32(p)); }

// Marked 16-bit value: 0x8000 | v, v taken to 15 bits.
inline uint32_t MetaM16(uint32_t v) { return 0x8000u | (v & 0x7FFFu); }
// Normalised 16-bit value of f in [0, 1]; a negative or undefined f gives 0x8000.
uint32_t MetaN16(float f);
// A float truncated toward zero; negative or undefined gives 0, too large the maximum.
uint32_t MetaTruncU32(float f);
// trunc(size x f) in single precision, at most 65535.
uint32_t MetaScaled(uint16_t size, float f);
// The 1-based position of the highest set bit, 0 for 0.
uint32_t MetaEventIndex(uint32_t event_type);

void MetaWriteExpGolomb(MetaBitWriter& w, uint32_t value);
// The parameter block of a rule or an alert (16 bytes at `block`), by event type.
void MetaWriteRuleParam(MetaBitWriter& w, const uint8_t* block, uint32_t event_type);
// N16(x), N16(y) per vertex when vertex_num is 1 to 10; nothing otherwise.
void MetaWritePolygon(MetaBitWriter& w, uint32_t vertex_num, const uint8_t* vertices);
// N16 of x, y, w, h (four floats at `box`).
void MetaWriteRect(MetaBitWriter& w, const uint8_t* box);
// Byte-aligns, then pads to a multiple of 4 bytes (0xFF..., then the pad count).
// Returns 1 when it padded, 0 otherwise.
int MetaAlignBits(MetaBitWriter& w);
