// MT11213A: the 32-bit Mersenne Twister variant with n = 351, m = 175, r = 19.
#pragma once

#include <cstdint>

struct FdRandom {
  uint32_t mt[351];
  int32_t index;  // 351 = regenerate on the next draw
};

void FdRandomSeed(FdRandom* r, uint32_t seed);
uint32_t FdRandomNext(FdRandom* r);
// Uniform in [0, 1): the output times 2^-32.
inline double FdRandomUniform(FdRandom* r) { return FdRandomNext(r) * (1.0 / 4294967296.0); }
