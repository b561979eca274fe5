// Big-endian bit reader over a byte buffer with a 32-bit cache.
//
// Reading past the end yields zero bits and sets `error`, so that a parser checks once
// at the end instead of after every field.
#pragma once

#include <cstdint>

struct BitReader {
  uint32_t cache;       // the next bits, most significant first
  uint32_t bits;        // valid bits in the cache
  const uint8_t* next;  // next byte to load
  const uint8_t* end;
  uint32_t error;       // a read passed the end, or an Exp-Golomb code was too long
};

void BitReaderInit(BitReader* r, const uint8_t* data, uint32_t len);
// n bits, 0 <= n <= 25.
uint32_t BitRead(BitReader* r, uint32_t n);
// 32 bits.
uint32_t BitRead32(BitReader* r);
// Exp-Golomb codes with at most 16 leading zero bits (more sets `error` and gives 0).
uint32_t BitReadUe(BitReader* r);
int32_t BitReadSe(BitReader* r);
