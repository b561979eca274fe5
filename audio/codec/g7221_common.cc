/*
 * Holds the fixed-point arithmetic of G.722.1 for whole frames: the forward and inverse
 * transforms, the choice of a category for each region, and the code tables of a category. Both
 * transforms take the same path: split stages cut the frame into blocks of ten, a core matrix
 * transforms each block, and rotation stages join the blocks again. Two stack buffers swap roles
 * after every stage, so the order of stages and swaps decides where the result lies. Nothing is
 * kept between calls.
 */
#include "audio/codec/g7221_common.h"

#include <algorithm>
#include <cstring>

#include "audio/codec/g7221_basop.h"
#include "audio/codec/g7221_tables.h"

namespace g7221 {

namespace {

using namespace g7221_tab;

// Ordered from the smallest span to the largest, the order in which RotateStages uses them.
constexpr const int16_t* kRotateA[5] = {a_cos_msin_2, a_cos_msin_4, a_cos_msin_8, a_cos_msin_16, a_cos_msin_32};
constexpr const int16_t* kRotateS[5] = {s_cos_msin_2, s_cos_msin_4, s_cos_msin_8, s_cos_msin_16, s_cos_msin_32};

// Splits each block of `span` into its pair sums and differences.
void SplitStage(const int16_t* in, int16_t* out, int span, bool halve) {
  for (int base = 0; base < kFrame; base += span) {
    const int16_t* a = in + base;
    int16_t* o = out + base;
    for (int i = 0; i < span / 2; ++i) {
      const int16_t lo = a[2 * i], hi = a[2 * i + 1];
      // Halving keeps the 17-bit sum within 16 bits without clipping; the other branch keeps full
      // scale and saturates. Differences are stored from the block's end backwards, so in a span
      // of 20 pair 0 goes to places 0 and 19.
      if (halve) {
        o[i] = static_cast<int16_t>((lo + hi) >> 1);
        o[span - 1 - i] = static_cast<int16_t>((lo - hi) >> 1);
      } else {
        o[i] = add(lo, hi);
        o[span - 1 - i] = sub(lo, hi);
      }
    }
  }
}

// Largest sum of |coefficient| over a column of a core matrix.
int32_t ColumnBound(const int16_t* matrix) {
  int32_t worst = 0;
  for (int k = 0; k < 10; ++k) {
    int32_t sum = 0;
    for (int i = 0; i < 10; ++i) sum += matrix[10 * i + k] < 0 ? -matrix[10 * i + k] : matrix[10 * i + k];
    if (sum > worst) worst = sum;
  }
  return worst;
}

void Core(const int16_t* in, int16_t* out, const int16_t* matrix) {
  // 64 bits wide, so that the product in the test below cannot overflow.
  const int64_t bound = ColumnBound(matrix);
  for (int base = 0; base < kFrame; base += 10) {
    const int16_t* u = in + base;
    int32_t peak = 0;
    for (int i = 0; i < 10; ++i) peak = std::max(peak, u[i] < 0 ? -static_cast<int32_t>(u[i]) : u[i]);
    // When no partial sum can leave 32 bits the saturating chain is a plain sum.
    const bool exact = 2 * bound * peak <= kMax32;
    int32_t acc[10] = {};
    // With a bound of 32768, a peak of 32767 gives 2147418112 and passes, while 32768 gives
    // 2147483648, one over the limit.
    if (exact) {
      for (int i = 0; i < 10; ++i)
        for (int k = 0; k < 10; ++k) acc[k] += 2 * u[i] * matrix[10 * i + k];
    } else {
      // Once a sum saturates the result depends on the order of the terms, so i must rise in the
      // inner loop.
      for (int k = 0; k < 10; ++k)
        for (int i = 0; i < 10; ++i) acc[k] = L_mac(acc[k], u[i], matrix[10 * i + k]);
    }
    for (int k = 0; k < 10; ++k) out[base + k] = round_fx(acc[k]);
  }
}

constexpr bool NoMinimum(const int16_t* t, int n) {
  for (int i = 0; i < n; ++i)
    if (t[i] == -32768) return false;
  return true;
}
// The rotation tables never hold -32768, so no product saturates on its own and
// each output's L_mult/L_mac pair (and the synthesis L_shl) is one saturation.
static_assert(NoMinimum(a_cos_msin_32, 320) && NoMinimum(a_cos_msin_16, 160) && NoMinimum(a_cos_msin_8, 80) &&
              NoMinimum(a_cos_msin_4, 40) && NoMinimum(a_cos_msin_2, 20) && NoMinimum(s_cos_msin_32, 320) &&
              NoMinimum(s_cos_msin_16, 160) && NoMinimum(s_cos_msin_8, 80) && NoMinimum(s_cos_msin_4, 40) &&
              NoMinimum(s_cos_msin_2, 20));

// round(sat32(sum << shift)), with sum the exact product sum.
inline int16_t RoundedSum(int64_t sum, int shift) {
  // A shift of 1 is the doubling inside L_mult, and 2 adds the synthesis L_shl. Multiplying avoids
  // shifting a negative value left.
  int64_t v = sum * (int64_t{1} << shift);
  v = v > kMax32 ? kMax32 : v < kMin32 ? kMin32 : v;
  v += 0x8000;
  // Rounding can push a sum already at the upper limit past it, so it is clamped again. The lower
  // end only moves inwards.
  if (v > kMax32) v = kMax32;
  return static_cast<int16_t>(v >> 16);
}

void RotateStages(int16_t* a, int16_t* b, const int16_t* const* tables, bool synth) {
  // a holds the core output; stages 4..0 alternate between the two buffers, ending in a.
  int16_t* in = a;
  int16_t* out = b;
  // Spans grow from 20 to the full frame, each stage joining two neighbouring blocks.
  for (int s = 4; s >= 0; --s) {
    const int span = kFrame >> s, half = span / 2;
    const int16_t* t = tables[4 - s];
    for (int base = 0; base < kFrame; base += span) {
      const int16_t* x = in + base;
      int16_t* o = out + base;
      const int shift = synth ? 2 : 1;
      // Two points are done per pass because the signs of the rotation alternate between even and
      // odd i. The smallest half is 10, so i + 1 stays inside.
      for (int i = 0; i < half; i += 2) {
        const int16_t c0 = t[2 * i], m0 = t[2 * i + 1], c1 = t[2 * i + 2], m1 = t[2 * i + 3];
        const int32_t x0 = x[i], y0 = x[half + i], x1 = x[i + 1], y1 = x[half + i + 1];
        // The 32-bit sum cannot overflow: coefficients reach at most 32767 in size, so two
        // products stay within 2147418112.
        o[i] = RoundedSum(c0 * x0 - m0 * y0, shift);
        o[span - 1 - i] = RoundedSum(m0 * x0 + c0 * y0, shift);
        o[i + 1] = RoundedSum(c1 * x1 + m1 * y1, shift);
        o[span - 2 - i] = RoundedSum(m1 * x1 - c1 * y1, shift);
      }
    }
    int16_t* tmp = in;
    in = out;
    out = tmp;
  }
  // Five swaps leave the result in b, and the callers read a.
  if (in != a) std::memcpy(a, in, kFrame * sizeof(int16_t));
}

}  // namespace

void DctForward(int16_t* v) {
  int16_t a[kFrame], b[kFrame];
  for (int i = 0; i < kFrame; ++i) a[i] = add(v[i], anal_bias[i]);
  int16_t* in = a;
  int16_t* out = b;
  for (int s = 0; s < 5; ++s) {
    SplitStage(in, out, kFrame >> s, true);
    int16_t* tmp = in;
    in = out;
    out = tmp;
  }
  Core(in, out, dct_core_a);
  // Core has written to out, so in is free to serve as scratch space.
  RotateStages(out, in, kRotateA, false);
  std::memcpy(v, out, sizeof a);
}

void DctInverse(const int16_t* x, int16_t* y) {
  int16_t a[kFrame], b[kFrame];
  // This is the first split stage, done here because it also adds the dither. The sum with hi is
  // formed in 32 bits and halved, so only the dither addition can saturate.
  for (int i = 0; i < kHalf; ++i) {
    const int16_t lo = x[2 * i], hi = x[2 * i + 1];
    a[i] = extract_l(L_shr(L_add(add(lo, dither[2 * i]), hi), 1));
    a[kFrame - 1 - i] = extract_l(L_shr(L_sub(add(lo, dither[2 * i + 1]), hi), 1));
  }
  int16_t* in = a;
  int16_t* out = b;
  // Starts at 1, as the loop above has already split the full span.
  for (int s = 1; s < 5; ++s) {
    SplitStage(in, out, kFrame >> s, false);
    int16_t* tmp = in;
    in = out;
    out = tmp;
  }
  Core(in, out, dct_core_s);
  RotateStages(out, in, kRotateS, true);
  for (int i = 0; i < kFrame; ++i) y[i] = sat16(out[i] + syn_bias_7khz[i]);
}

void Categorize(const int16_t* idx, int16_t available, int16_t* cat0, int16_t* bal) {
  int32_t a = available;
  // Only five eighths of the bits above 320 count: 480 becomes 160 * 5 / 8 + 320 = 420.
  if (a > 320) a = ((a - 320) * 5 >> 3) + 320;
  auto catOf = [idx](int32_t test, int r) {
    const int32_t j = shr(static_cast<int16_t>(test - idx[r]), 1);
    return j < 0 ? 0 : j > 7 ? 7 : j;
  };
  int32_t answer = -32;
  // Binary search over -32 to 31 for the largest offset whose expected bits still reach a - 32. It
  // relies on the expected bits falling as the category rises.
  for (int32_t delta = 32; delta > 0; delta >>= 1) {
    const int32_t test = answer + delta;
    int32_t bits = 0;
    for (int r = 0; r < kRegions; ++r) bits += expected_bits_table[catOf(test, r)];
    if (bits >= a - 32) answer = test;
  }
  const int32_t offset = answer;
  int16_t maxc[kRegions], minc[kRegions];
  int32_t maxb = 0;
  for (int r = 0; r < kRegions; ++r) {
    maxc[r] = minc[r] = static_cast<int16_t>(catOf(offset, r));
    maxb += expected_bits_table[maxc[r]];
  }
  // Both allocations start equal. maxc then moves towards more bits and minc towards fewer, one
  // region and one category per step.
  int32_t minb = maxb;
  int pmax = 16, pmin = 16;
  int16_t wl[32] = {};
  int bestLo = 0, bestHi = 0;
  for (int n = 0; n < kCtrlPossibilities - 1; ++n) {
    // Compares the mean of the two totals with the target, so the steps keep the pair centred on
    // a.
    if (maxb + minb <= 2 * a) {
      int32_t best = 99;
      for (int r = 0; r < kRegions; ++r) {
        if (maxc[r] <= 0) continue;
        const int32_t v = offset - idx[r] - 2 * maxc[r];
        // The strict comparison gives a tie to the lowest region. The other branch scans
        // downwards, so its ties go to the highest one.
        if (v < best) {
          best = v;
          bestLo = r;
        }
      }
      wl[--pmax] = static_cast<int16_t>(bestLo);
      maxb = maxb - expected_bits_table[maxc[bestLo]] + expected_bits_table[maxc[bestLo] - 1];
      --maxc[bestLo];
    } else {
      int32_t best = -99;
      for (int r = kRegions - 1; r >= 0; --r) {
        if (minc[r] >= 7) continue;
        const int32_t v = offset - idx[r] - 2 * minc[r];
        if (v > best) {
          best = v;
          bestHi = r;
        }
      }
      wl[pmin++] = static_cast<int16_t>(bestHi);
      minb = minb - expected_bits_table[minc[bestHi]] + expected_bits_table[minc[bestHi] + 1];
      ++minc[bestHi];
    }
  }
  for (int r = 0; r < kRegions; ++r) cat0[r] = maxc[r];
  // wl grew outwards from its middle, so this run starts at the costliest allocation. Raising the
  // category of region bal[k] by one, for k in order, leads from cat0 to minc.
  for (int k = 0; k < kCtrlPossibilities - 1; ++k) bal[k] = wl[pmax + k];
}

// c must be 0 to 6 and is not checked. Categorize can also give category 7, which has no tables.
const CategoryTables& TablesOfCategory(int c) {
  static constexpr CategoryTables kTables[7] = {
      {mlt_sqvh_bitcount_category_0, mlt_sqvh_code_category_0, mlt_decoder_tree_category_0},
      {mlt_sqvh_bitcount_category_1, mlt_sqvh_code_category_1, mlt_decoder_tree_category_1},
      {mlt_sqvh_bitcount_category_2, mlt_sqvh_code_category_2, mlt_decoder_tree_category_2},
      {mlt_sqvh_bitcount_category_3, mlt_sqvh_code_category_3, mlt_decoder_tree_category_3},
      {mlt_sqvh_bitcount_category_4, mlt_sqvh_code_category_4, mlt_decoder_tree_category_4},
      {mlt_sqvh_bitcount_category_5, mlt_sqvh_code_category_5, mlt_decoder_tree_category_5},
      {mlt_sqvh_bitcount_category_6, mlt_sqvh_code_category_6, mlt_decoder_tree_category_6},
  };
  return kTables[c];
}

}  // namespace g7221
