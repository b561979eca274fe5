// The saturating 16/32-bit fixed-point operators the G.722.1 arithmetic is
// defined on. Each follows its standard definition exactly.
#pragma once

#include <cstdint>

namespace g7221 {

constexpr int32_t kMax32 = 0x7FFFFFFF;
constexpr int32_t kMin32 = -0x7FFFFFFF - 1;

inline int16_t sat16(int32_t v) { return static_cast<int16_t>(v > 32767 ? 32767 : v < -32768 ? -32768 : v); }
inline int32_t sat32(int64_t v) { return static_cast<int32_t>(v > kMax32 ? kMax32 : v < kMin32 ? kMin32 : v); }
inline int16_t low16(int32_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }

inline int16_t add(int16_t a, int16_t b) { return sat16(a + b); }
inline int16_t sub(int16_t a, int16_t b) { return sat16(a - b); }
inline int16_t abs_s(int16_t a) { return a == -32768 ? 32767 : static_cast<int16_t>(a < 0 ? -a : a); }
inline int16_t negate(int16_t a) { return a == -32768 ? 32767 : static_cast<int16_t>(-a); }
inline int16_t mult(int16_t a, int16_t b) { return sat16((a * b) >> 15); }
inline int32_t L_mult(int16_t a, int16_t b) {
  return (a == -32768 && b == -32768) ? kMax32 : 2 * static_cast<int32_t>(a) * b;
}
inline int32_t L_mult0(int16_t a, int16_t b) { return static_cast<int32_t>(a) * b; }
inline int32_t L_add(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_add_overflow(a, b, &r)) return a < 0 ? kMin32 : kMax32;
  return r;
}
inline int32_t L_sub(int32_t a, int32_t b) {
  int32_t r;
  if (__builtin_sub_overflow(a, b, &r)) return a < 0 ? kMin32 : kMax32;
  return r;
}
inline int32_t L_mac(int32_t acc, int16_t a, int16_t b) { return L_add(acc, L_mult(a, b)); }
inline int32_t L_mac0(int32_t acc, int16_t a, int16_t b) { return L_add(acc, L_mult0(a, b)); }

// L_mac(L_mult(a, b), c, d) in one step: a single saturation of the exact sum,
// which is what the two operators give unless a product itself saturates.
inline int32_t L_mult_mac(int16_t a, int16_t b, int16_t c, int16_t d) {
  if ((a == -32768 && b == -32768) || (c == -32768 && d == -32768)) return L_mac(L_mult(a, b), c, d);
  return sat32(2 * (static_cast<int64_t>(a) * b + static_cast<int64_t>(c) * d));
}

// L_shl(a, n) for 0 <= n < 32: doubling with saturation equals saturating the product.
inline int32_t L_shl_sat(int32_t a, int n) { return sat32(static_cast<int64_t>(a) * (int64_t{1} << n)); }

int16_t shr(int16_t a, int16_t n);
inline int16_t shl(int16_t a, int16_t n) {
  if (n < 0) return shr(a, static_cast<int16_t>(n < -16 ? 16 : -n));
  if (a == 0) return 0;
  if (n > 15) return a > 0 ? 32767 : -32768;
  const int32_t p = static_cast<int32_t>(a) * (1 << n);
  return p > 32767 || p < -32768 ? (a > 0 ? 32767 : -32768) : static_cast<int16_t>(p);
}
inline int16_t shr(int16_t a, int16_t n) {
  if (n < 0) return shl(a, static_cast<int16_t>(n < -16 ? 16 : -n));
  if (n >= 15) return a < 0 ? -1 : 0;
  return static_cast<int16_t>(a >> n);
}

int32_t L_shr(int32_t a, int16_t n);
inline int32_t L_shl(int32_t a, int16_t n) {
  if (n <= 0) return L_shr(a, static_cast<int16_t>(n < -32 ? 32 : -n));
  for (; n > 0; --n) {
    if (a > 0x3FFFFFFF) return kMax32;
    if (a < -0x40000000) return kMin32;
    a *= 2;
  }
  return a;
}
inline int32_t L_shr(int32_t a, int16_t n) {
  if (n < 0) return L_shl(a, static_cast<int16_t>(n < -32 ? 32 : -n));
  if (n >= 31) return a < 0 ? -1 : 0;
  return a >> n;
}

inline int16_t extract_l(int32_t a) { return low16(a); }
inline int16_t extract_h(int32_t a) { return static_cast<int16_t>(a >> 16); }
inline int16_t round_fx(int32_t a) { return extract_h(L_add(a, 0x8000)); }

inline int16_t norm_s(int16_t a) {
  if (a == 0) return 0;
  if (a == -1) return 15;
  int32_t v = a < 0 ? ~a : a;
  int16_t n = 0;
  while (v < 0x4000) {
    v <<= 1;
    ++n;
  }
  return n;
}

// Fractional division, defined for 0 <= a <= b, b > 0. Outside that the
// message is printed and a bounded result returned: 0x7FFF for a > b, else 0.
int16_t div_s(int16_t a, int16_t b);

}  // namespace g7221
