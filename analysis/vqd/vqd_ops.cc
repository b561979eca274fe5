/*
 * Smooths, differentiates, clamps, colour-converts and counts the samples of 8-bit planes. The
 * functions keep no state, so they can run in any order. Each one checks its arguments before it
 * writes, then walks the source row by row using its stride. Image outputs are packed to the
 * source width, except for the smoothing filter, which takes an output stride. A packed result can
 * therefore be passed on as a plane whose stride equals its width.
 */
#include "analysis/vqd/vqd_ops.h"

#include <cstring>

namespace vqdops {
namespace {

// The length of the memory behind p is not known here; the caller must make sure that h rows
// exist.
bool Bad(const Plane& s) { return !s.p || !s.w || !s.h || s.stride < s.w; }

inline uint8_t Limit(int32_t v) { return static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v); }

}  // namespace

// Adds each column of three once and reuses it for three neighbouring outputs. The weights total
// 128, so a flat area keeps its value: at 100, 14 x 900 + 200 + 64 = 12,864, and >> 7 gives 100.
int32_t Filter3x3(const Plane& src, uint8_t* dst, uint32_t dstStride, uint16_t* scratch) {
  if (Bad(src) || !dst || !scratch || dstStride < src.w) return -1;
  const uint32_t w = src.w;
  // Column sums of three rows, with a replicated column on each side.
  uint16_t* cs = scratch + 1;  // cs[-1] and cs[w] are the replicated columns
  for (uint32_t y = 0; y < src.h; ++y) {
    const uint8_t* r1 = src.p + static_cast<size_t>(y) * src.stride;
    const uint8_t* r0 = y ? r1 - src.stride : r1;
    const uint8_t* r2 = y + 1 < src.h ? r1 + src.stride : r1;
    for (size_t x = 0; x < w; ++x) cs[x] = static_cast<uint16_t>(r0[x] + r1[x] + r2[x]);
    // Must be redone for each row, after its column sums are known. At width 1 both edges copy the
    // single column.
    cs[-1] = cs[0];
    cs[w] = cs[w - 1];
    // The output never overlaps the scratch row: telling the compiler lets it vectorise.
    uint8_t* __restrict o = dst + static_cast<size_t>(y) * dstStride;
    const uint16_t* __restrict sc = scratch;
    // 14 x (the nine samples) + 2 x centre = the weighted sum; at most 32,704, so the
    // sums stay in 16 bits (and in 16-bit vector lanes).
    for (size_t x = 0; x < w; ++x) {  // size_t: the index arithmetic cannot wrap
      const uint16_t s9 = static_cast<uint16_t>(sc[x] + sc[x + 1] + sc[x + 2]);
      o[x] = static_cast<uint8_t>(static_cast<uint16_t>(14 * s9 + 2 * r1[x] + 64) >> 7);
    }
  }
  return 0;
}

int32_t GradMag(const Plane& src, int16_t* dst) {
  if (Bad(src) || !dst) return -1;
  for (uint32_t y = 0; y < src.h; ++y) {
    const uint8_t* r = src.p + static_cast<size_t>(y) * src.stride;
    const uint8_t* below = y + 1 < src.h ? r + src.stride : r;
    int16_t* o = dst + static_cast<size_t>(y) * src.w;
    // Stops one short, because r[x + 1] at the last column would leave the row. That column is
    // written after the loop with its vertical part only.
    for (size_t x = 0; x + 1 < src.w; ++x) {
      const int32_t c = r[x];
      const int32_t dv = c - below[x], dh = c - r[x + 1];
      o[x] = static_cast<int16_t>((dv < 0 ? -dv : dv) + (dh < 0 ? -dh : dh));
    }
    const int32_t dv = r[src.w - 1] - below[src.w - 1];
    o[src.w - 1] = static_cast<int16_t>(dv < 0 ? -dv : dv);
  }
  return 0;
}

int32_t Clamp(const Plane& src, uint8_t lo, uint8_t hi, uint8_t* dst) {
  if (Bad(src) || !dst || lo > hi) return -1;
  for (uint32_t y = 0; y < src.h; ++y) {
    const uint8_t* r = src.p + static_cast<size_t>(y) * src.stride;
    uint8_t* o = dst + static_cast<size_t>(y) * src.w;
    for (uint32_t x = 0; x < src.w; ++x) o[x] = r[x] < lo ? lo : r[x] > hi ? hi : r[x];
  }
  return 0;
}

// uv.w counts bytes, not pairs. An odd y.w is refused because x | 1 at the last column would read
// past the row.
int32_t YuvToRgb(const Plane& y, const Plane& uv, uint8_t* r, uint8_t* g, uint8_t* b) {
  if (Bad(y) || Bad(uv) || !r || !g || !b || (y.w & 1) || uv.w < y.w ||
      uv.h < (y.h + 1) / 2)
    return -1;
  for (uint32_t row = 0; row < y.h; ++row) {
    const uint8_t* ys = y.p + static_cast<size_t>(row) * y.stride;
    const uint8_t* cs = uv.p + static_cast<size_t>(row / 2) * uv.stride;
    const size_t o = static_cast<size_t>(row) * y.w;
    for (uint32_t x = 0; x < y.w; ++x) {
      // Factors are scaled by 256, and 128 rounds. For 81, 90, 240: c = 19,370, d = -38, e = 112,
      // so red is 65,306 >> 8 = 255 and blue is -110 >> 8 = -1, limited to 0.
      const int32_t c = 298 * (ys[x] - 16), d = cs[x & ~1u] - 128, e = cs[x | 1u] - 128;
      r[o + x] = Limit((c + 409 * e + 128) >> 8);
      g[o + x] = Limit((c - 100 * d - 208 * e + 128) >> 8);
      b[o + x] = Limit((c + 516 * d + 128) >> 8);
    }
  }
  return 0;
}

int32_t Hist(const Plane& src, uint32_t hist[256]) {
  if (Bad(src) || !hist) return -1;
  // Counts never add up across calls, and the caller need not clear the bins.
  std::memset(hist, 0, 256 * sizeof(uint32_t));
  for (uint32_t y = 0; y < src.h; ++y) {
    const uint8_t* r = src.p + static_cast<size_t>(y) * src.stride;
    for (uint32_t x = 0; x < src.w; ++x) ++hist[r[x]];
  }
  return 0;
}

}  // namespace vqdops
