/*
 * Keeps 351 words of state, renews them in one pass when they are used up and scrambles one word
 * per draw; FdRandomSeed must run before the first draw.
 */
#include "algo/facedet/fd_random.h"

namespace {
constexpr int kN = 351, kM = 175;
constexpr uint32_t kUpper = 0xFFF80000u, kLower = 0x0007FFFFu, kMatrix = 0xE4BD75F5u;
}  // namespace

void FdRandomSeed(FdRandom* r, uint32_t seed) {
  r->mt[0] = seed;
  for (int i = 1; i < kN; ++i) r->mt[i] = 1812433253u * (r->mt[i - 1] ^ (r->mt[i - 1] >> 30)) + uint32_t(i);
  r->index = kN;
}

uint32_t FdRandomNext(FdRandom* r) {
  if (r->index >= kN) {
    // Renewal works in place, so from i = 176 on the word kM ahead wraps round to one already
    // renewed.
    for (int i = 0; i < kN; ++i) {
      const uint32_t y = (r->mt[i] & kUpper) | (r->mt[(i + 1) % kN] & kLower);
      r->mt[i] = r->mt[(i + kM) % kN] ^ (y >> 1) ^ ((y & 1u) ? kMatrix : 0u);
    }
    r->index = 0;
  }
  uint32_t y = r->mt[r->index++];
  y ^= y >> 11;
  y ^= (y << 7) & 0x655E5280u;
  y ^= (y << 15) & 0xFFD58000u;
  y ^= y >> 17;
  return y;
}
