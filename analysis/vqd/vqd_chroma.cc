// Colour cast: the spread of the mean red, green and blue over the mid-tone pixels.
#include "analysis/vqd/vqd_detect.h"
#include "analysis/vqd/vqd_ops.h"

namespace vqd {

uint32_t ChromaScore(const uint32_t hy[256], const uint32_t* const rgb[3], uint32_t pixels,
                     uint32_t level) {
  const uint32_t lo = level < 3 ? 64 : 32, hi = level < 3 ? 235 : 236;
  // Starting at 1 keeps u usable as a divisor even when no pixel is mid-tone.
  int64_t u = 1, v = 1;
  for (uint32_t k = lo; k < hi; ++k) u += hy[k];
  for (uint32_t k = 16; k < lo; ++k) v += hy[k];
  const int64_t w = hi == 235 ? static_cast<int64_t>(hy[235]) + 1 : 1;
  if (u < pixels / 8) return 0;
  // The colour histograms cover all pixels, so the share of those outside the mid-tones is
  // estimated and taken off: 245 for each at luma 235, counted only below level 3, and lo / 2 for
  // each darker one.
  const int64_t c = 245 * w + (lo * v) / 2;
  int64_t most = 0, least = 255;
  for (uint32_t i = 0; i < 3; ++i) {
    int64_t sum = 0;
    for (uint32_t j = 1; j < 256; ++j) sum += static_cast<int64_t>(j) * rgb[i][j];
    int64_t mean = (sum - c) / u;
    // As c is an estimate, the mean can leave the range 0 to 255.
    mean = mean < 0 ? 0 : mean > 255 ? 255 : mean;
    most = mean > most ? mean : most;
    least = mean < least ? mean : least;
  }
  // Spreads of 0, 19, 20, 60 and 255 score 1, 39, 40, 61 and 100. The middle formula needs signed
  // values, as a - 60 is negative there.
  const int64_t a = most - least;
  if (a < 20) return static_cast<uint32_t>(2 * a + 1);
  if (a < 60) return static_cast<uint32_t>(a - (a - 60) / 2);
  return static_cast<uint32_t>((a - 60) / 5 + 61);
}

int32_t MeasureChroma(const Pic& pic, const Window& win, uint32_t level, const Work& work,
                      uint32_t* score) {
  if (!pic.luma || !pic.chroma || !work.p || !score) return -21;
  // Every e-th line keeps the work near 262,144 pixels; rows stay in pairs for 4:2:0.
  const uint64_t n = static_cast<uint64_t>(win.w) * win.h;
  uint32_t e = 1;
  // For 1920 x 1080, 2,073,600 pixels give e = 8; the 135 lines become 134, which keeps 257,280
  // pixels.
  if (n > kChromaPixels) {
    e = 2;
    while (static_cast<uint64_t>(e) * kChromaPixels < n) ++e;
  }
  // An even x starts on a whole chroma pair, so one byte offset serves both planes.
  const uint32_t x = win.x & ~1u, w = win.w & ~1u, h = win.h / e & ~1u;
  const uint32_t q = Round128(ChromaPixels(work.maxW, work.maxH));
  if (!w || !h || static_cast<uint64_t>(w) * h > ChromaPixels(work.maxW, work.maxH) ||
      work.size < ChromaWork(work.maxW, work.maxH))
    return -22;
  uint32_t* hist = reinterpret_cast<uint32_t*>(work.p);  // HY, H0, H1, H2
  uint8_t* yc = work.p + 4096;
  uint8_t* r = yc + q;
  uint8_t* g = r + q;
  uint8_t* b = g + q;
  uint8_t* cc = b + q;

  const vqdops::Plane y{pic.luma + static_cast<size_t>(win.y) * pic.lumaStride + x,
                        pic.lumaStride * e, w, h};
  const vqdops::Plane c{pic.chroma + static_cast<size_t>(win.y / 2) * pic.chromaStride + x,
                        pic.chromaStride * e, w, h / 2};
  // The order matters: the conversion reads the clamped planes, and the colour histograms read its
  // output.
  if (vqdops::Clamp(y, 16, 235, yc) != 0 || vqdops::Clamp(c, 16, 240, cc) != 0 ||
      vqdops::YuvToRgb({yc, w, w, h}, {cc, w, w, h / 2}, r, g, b) != 0 ||
      vqdops::Hist({yc, w, w, h}, hist) != 0 || vqdops::Hist({r, w, w, h}, hist + 256) != 0 ||
      vqdops::Hist({g, w, w, h}, hist + 512) != 0 || vqdops::Hist({b, w, w, h}, hist + 768) != 0)
    return -22;
  const uint32_t* const rgb[3] = {hist + 256, hist + 512, hist + 768};
  *score = ChromaScore(hist, rgb, w * h, level);
  return 0;
}

}  // namespace vqd
