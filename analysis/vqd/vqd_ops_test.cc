/*
 * Checks the pixel operations against a slow per-sample recomputation or against worked values.
 * The filter and gradient tests run over several plane sizes filled with repeatable noise, and
 * read neighbours through a helper that replicates the edges. Colour conversion, clamping and the
 * histogram use small planes written out by hand. The last test covers arguments that must be
 * refused.
 */
#include "analysis/vqd/vqd_ops.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using vqdops::Plane;

// A fixed seed gives the same bytes on every run, so a failure can be repeated. Bits 16 to 23 are
// taken because the low bits of such a generator repeat after short periods.
std::vector<uint8_t> Noise(uint32_t n, uint32_t seed) {
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 16);
  return v;
}

// Coordinates are signed so that -1 can be asked for: (-1, 0) returns the sample at (0, 0).
uint8_t At(const std::vector<uint8_t>& p, uint32_t stride, uint32_t w, uint32_t h, int x, int y) {
  x = x < 0 ? 0 : x >= int(w) ? int(w) - 1 : x;
  y = y < 0 ? 0 : y >= int(h) ? int(h) - 1 : y;
  return p[size_t(y) * stride + x];
}

// Sizes that cover one-sample planes, odd sizes and strides wider than the width.
struct Size {
  uint32_t w, h, stride;
};
constexpr Size kSizes[] = {{1, 1, 1}, {2, 3, 8}, {7, 5, 16}, {64, 64, 64}, {33, 17, 40}};

TEST(VqdOps, FilterIsTheWeightedSumWithReplicatedEdges) {
  for (const Size& s : kSizes) {
    // Noise also fills the padding between width and stride, so a read past the row's end would
    // change the result.
    const auto src = Noise(s.stride * s.h, s.w * 31 + s.h);
    std::vector<uint8_t> dst(s.w * s.h);
    // FilterScratch counts bytes, hence the halving: width 7 needs 18 bytes, which is 9 entries
    // for 7 columns and 2 edges.
    std::vector<uint16_t> scratch(vqdops::FilterScratch(s.w) / 2);
    ASSERT_EQ(vqdops::Filter3x3({src.data(), s.stride, s.w, s.h}, dst.data(), s.w, scratch.data()), 0);
    for (uint32_t y = 0; y < s.h; ++y)
      for (uint32_t x = 0; x < s.w; ++x) {
        // Adds all nine weighted samples directly, sharing nothing with the column sums of the
        // filter under test.
        uint32_t sum = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx)
            sum += (dx || dy ? 14u : 16u) * At(src, s.stride, s.w, s.h, int(x) + dx, int(y) + dy);
        ASSERT_EQ(dst[y * s.w + x], (sum + 64) >> 7) << s.w << "x" << s.h << " at " << x << "," << y;
      }
  }
}

TEST(VqdOps, GradientIsDownAndRightDifferenceWithReplicatedEdges) {
  for (const Size& s : kSizes) {
    const auto src = Noise(s.stride * s.h, s.w + 7 * s.h);
    std::vector<int16_t> m(s.w * s.h);
    ASSERT_EQ(vqdops::GradMag({src.data(), s.stride, s.w, s.h}, m.data()), 0);
    for (uint32_t y = 0; y < s.h; ++y)
      for (uint32_t x = 0; x < s.w; ++x) {
        const int c = At(src, s.stride, s.w, s.h, x, y);
        const int want = std::abs(c - At(src, s.stride, s.w, s.h, x, y + 1)) +
                         std::abs(c - At(src, s.stride, s.w, s.h, x + 1, y));
        ASSERT_EQ(m[y * s.w + x], want) << x << "," << y;
      }
  }
}

TEST(VqdOps, RgbIsBt601LimitedRange) {
  struct Case {
    uint8_t y, u, v, r, g, b;
  };
  // Grey 126 gives 298 x 110 + 128 = 32,908, >> 8 = 128. The all-zero row keeps green at 135
  // because both negative chroma differences raise it.
  const Case cases[] = {
      {16, 128, 128, 0, 0, 0},      {235, 128, 128, 255, 255, 255}, {126, 128, 128, 128, 128, 128},
      {81, 90, 240, 255, 0, 0},     {145, 54, 34, 0, 255, 1},       {41, 240, 110, 0, 0, 255},
      {0, 0, 0, 0, 135, 0},         {255, 255, 255, 255, 125, 255},
  };
  for (const Case& c : cases) {
    const uint8_t y[2] = {c.y, c.y}, uv[2] = {c.u, c.v};
    uint8_t r[2], g[2], b[2];
    ASSERT_EQ(vqdops::YuvToRgb({y, 2, 2, 1}, {uv, 2, 2, 1}, r, g, b), 0);
    // Looks at the second sample, whose odd column must still take U from byte 0 and V from byte
    // 1.
    EXPECT_EQ(r[1], c.r) << int(c.y) << " " << int(c.u) << " " << int(c.v);
    EXPECT_EQ(g[1], c.g) << int(c.y) << " " << int(c.u) << " " << int(c.v);
    EXPECT_EQ(b[1], c.b) << int(c.y) << " " << int(c.u) << " " << int(c.v);
  }
}

TEST(VqdOps, RgbTakesEachChromaPairForTwoRowsAndTwoColumns) {
  const uint8_t y[4 * 2] = {126, 126, 126, 126, 126, 126, 126, 126};
  const uint8_t uv[4] = {128, 128, 128, 255};  // second pair: strong red
  uint8_t r[8], g[8], b[8];
  ASSERT_EQ(vqdops::YuvToRgb({y, 4, 4, 2}, {uv, 4, 4, 1}, r, g, b), 0);
  for (int row = 0; row < 2; ++row) {
    EXPECT_EQ(r[row * 4 + 0], 128);
    EXPECT_EQ(r[row * 4 + 1], 128);
    EXPECT_EQ(r[row * 4 + 2], 255);
    EXPECT_EQ(r[row * 4 + 3], 255);
  }
}

TEST(VqdOps, ClampAndHistogramOverAPartOfAPlane) {
  // Width 3 with stride 4 puts both 9s outside the plane; bin 9 staying empty below confirms that
  // they were skipped.
  const uint8_t src[2 * 4] = {0, 20, 250, 9, 130, 16, 241, 9};  // last column outside
  uint8_t out[6];
  ASSERT_EQ(vqdops::Clamp({src, 4, 3, 2}, 16, 240, out), 0);
  const uint8_t want[6] = {16, 20, 240, 130, 16, 240};
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), std::vector<uint8_t>(want, want + 6));
  uint32_t h[256];
  ASSERT_EQ(vqdops::Hist({out, 3, 3, 2}, h), 0);
  EXPECT_EQ(h[16], 2u);
  EXPECT_EQ(h[240], 2u);
  EXPECT_EQ(h[20] + h[130], 2u);
  EXPECT_EQ(h[9], 0u);
}

TEST(VqdOps, BadPlanesAreRefused) {
  uint8_t b[64] = {};
  int16_t m[64];
  uint16_t scratch[64];
  uint32_t h[256];
  // Null, zero width, zero height, and a stride below the width. The other arguments are valid, so
  // -1 can only come from the plane.
  const Plane bad[] = {{nullptr, 8, 8, 8}, {b, 8, 0, 8}, {b, 8, 8, 0}, {b, 4, 8, 2}};
  for (const Plane& p : bad) {
    EXPECT_EQ(vqdops::Filter3x3(p, b, 8, scratch), -1);
    EXPECT_EQ(vqdops::GradMag(p, m), -1);
    EXPECT_EQ(vqdops::Clamp(p, 0, 255, b), -1);
    EXPECT_EQ(vqdops::Hist(p, h), -1);
  }
  uint8_t r[16], g[16], bl[16];
  EXPECT_EQ(vqdops::YuvToRgb({b, 3, 3, 2}, {b, 4, 4, 1}, r, g, bl), -1);  // odd width
  // Three luma rows need (3 + 1) / 2 = 2 chroma rows, and one is given.
  EXPECT_EQ(vqdops::YuvToRgb({b, 4, 4, 3}, {b, 4, 4, 1}, r, g, bl), -1);  // chroma rows short
}

}  // namespace
