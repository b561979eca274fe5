/*
 * Serves bit fields from the top of a 32-bit cache that is topped up bytewise before each read,
 * with errors kept until the next init.
 */
#include "vdec/demux/bit_reader.h"

static void Refill(BitReader* r) {
  // Above 24 valid bits another byte would not fit, which is why one read is limited to 25.
  while (r->bits <= 24 && r->next < r->end) {
    r->cache |= static_cast<uint32_t>(*r->next++) << (24 - r->bits);
    r->bits += 8;
  }
}

void BitReaderInit(BitReader* r, const uint8_t* data, uint32_t len) {
  r->cache = 0;
  r->bits = 0;
  r->next = data;
  r->end = data == nullptr ? data : data + len;
  r->error = 0;
  Refill(r);
}

uint32_t BitRead(BitReader* r, uint32_t n) {
  if (n == 0) return 0;
  Refill(r);
  if (r->bits < n) r->error = 1;  // the missing bits read as 0
  uint32_t v = r->cache >> (32 - n);
  r->cache <<= n;
  r->bits = r->bits > n ? r->bits - n : 0;
  return v;
}

uint32_t BitRead32(BitReader* r) {
  uint32_t hi = BitRead(r, 16);
  return hi << 16 | BitRead(r, 16);
}

uint32_t BitReadUe(BitReader* r) {
  uint32_t zeros = 0;
  while (BitRead(r, 1) == 0) {
    if (r->error || ++zeros > 16) {
      r->error = 1;
      return 0;
    }
  }
  // For the bits 00101, zeros is 2 and the result is 3 + 1 = 4.
  return ((1u << zeros) - 1) + BitRead(r, zeros);
}

int32_t BitReadSe(BitReader* r) {
  uint32_t k = BitReadUe(r);
  int32_t mag = static_cast<int32_t>((k + 1) / 2);
  // Codes 3 and 4 give 2 and -2.
  return (k & 1) ? mag : -mag;
}
