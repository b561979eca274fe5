/*
 * Divides by shift and subtract to a 15-bit fraction, with bounded results for operands out of
 * range.
 */
#include "audio/codec/g7221_basop.h"

#include <cstdio>

namespace g7221 {

int16_t div_s(int16_t a, int16_t b) {
  if (b == 0) {
    printf("Division by 0, Fatal error \n");
    return 0;
  }
  if (a < 0 || b < 0 || a > b) {
    printf("Division Error var1=%d  var2=%d\n", a, b);
    return a > b && b > 0 ? 0x7FFF : 0;
  }
  if (a == 0) return 0;
  // A quotient of 1.0 would need 32768, which int16_t cannot hold.
  if (a == b) return 0x7FFF;
  int32_t rem = a;
  int16_t q = 0;
  for (int i = 0; i < 15; ++i) {
    q = static_cast<int16_t>(q << 1);
    rem <<= 1;
    if (rem >= b) {
      rem -= b;
      q = static_cast<int16_t>(q + 1);
    }
  }
  return q;
}

}  // namespace g7221
