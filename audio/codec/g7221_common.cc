#include "audio/codec/g7221_common.h"

#include <cstring>

#include "audio/codec/g7221_basop.h"
#include "audio/codec/g7221_tables.h"

namespace g7221 {

namespace {

using namespace g7221_tab;

constexpr const int16_t* kRotateA[5] = {a_cos_msin_2, a_cos_msin_4, a_cos_msin_8, a_cos_msin_16, a_cos_msin_32};
constexpr const int16_t* kRotateS[5] = {s_cos_msin_2, s_cos_msin_4, s_cos_msin_8, s_cos_msin_16, s_cos_msin_32};

// Splits each block of `span` into its pair sums and differences.
void SplitStage(const int16_t* in, int16_t* out, int span, bool halve) {
  for (int base = 0; base < kFrame; base += span) {
    const int16_t* a = in + base;
    int16_t* o = out + base;
    for (int i = 0; i < span / 2; ++i) {
      const int16_t lo = a[2 * i], hi = a[2 * i + 1];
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

void Core(const int16_t* in, int16_t* out, const int16_t* matrix) {
  for (int base = 0; base < kFrame; base += 10) {
    for (int k = 0; k < 10; ++k) {
      int32_t acc = 0;
      for (int i = 0; i < 10; ++i) acc = L_mac(acc, in[base + i], matrix[10 * i + k]);
      out[base + k] = round_fx(acc);
    }
  }
}

void RotateStages(int16_t* a, int16_t* b, const int16_t* const* tables, bool synth) {
  // a holds the core output; stages 4..0 alternate between the two buffers, ending in a.
  int16_t* in = a;
  int16_t* out = b;
  for (int s = 4; s >= 0; --s) {
    const int span = kFrame >> s, half = span / 2;
    const int16_t* t = tables[4 - s];
    for (int base = 0; base < kFrame; base += span) {
      const int16_t* x = in + base;
      int16_t* o = out + base;
      auto fin = [synth](int32_t sum) { return synth ? round_fx(L_shl(sum, 1)) : round_fx(sum); };
      for (int i = 0; i < half; i += 2) {
        const int16_t c0 = t[2 * i], m0 = t[2 * i + 1], c1 = t[2 * i + 2], m1 = t[2 * i + 3];
        o[i] = fin(L_mac(L_mult(c0, x[i]), negate(m0), x[half + i]));
        o[span - 1 - i] = fin(L_mac(L_mult(m0, x[i]), c0, x[half + i]));
        o[i + 1] = fin(L_mac(L_mult(c1, x[i + 1]), m1, x[half + i + 1]));
        o[span - 2 - i] = fin(L_mac(L_mult(m1, x[i + 1]), negate(c1), x[half + i + 1]));
      }
    }
    int16_t* tmp = in;
    in = out;
    out = tmp;
  }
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
  RotateStages(out, in, kRotateA, false);
  std::memcpy(v, out, sizeof a);
}

void DctInverse(const int16_t* x, int16_t* y) {
  int16_t a[kFrame], b[kFrame];
  for (int i = 0; i < kHalf; ++i) {
    const int16_t lo = x[2 * i], hi = x[2 * i + 1];
    a[i] = extract_l(L_shr(L_add(add(lo, dither[2 * i]), hi), 1));
    a[kFrame - 1 - i] = extract_l(L_shr(L_sub(add(lo, dither[2 * i + 1]), hi), 1));
  }
  int16_t* in = a;
  int16_t* out = b;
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
  if (a > 320) a = ((a - 320) * 5 >> 3) + 320;
  auto catOf = [idx](int32_t test, int r) {
    const int32_t j = shr(static_cast<int16_t>(test - idx[r]), 1);
    return j < 0 ? 0 : j > 7 ? 7 : j;
  };
  int32_t answer = -32;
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
  int32_t minb = maxb;
  int pmax = 16, pmin = 16;
  int16_t wl[32] = {};
  int bestLo = 0, bestHi = 0;
  for (int n = 0; n < kCtrlPossibilities - 1; ++n) {
    if (maxb + minb <= 2 * a) {
      int32_t best = 99;
      for (int r = 0; r < kRegions; ++r) {
        if (maxc[r] <= 0) continue;
        const int32_t v = offset - idx[r] - 2 * maxc[r];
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
  for (int k = 0; k < kCtrlPossibilities - 1; ++k) bal[k] = wl[pmax + k];
}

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
