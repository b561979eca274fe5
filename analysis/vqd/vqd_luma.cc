// Luminance: the weight of the histogram below and above mid-grey, by the square of
// the distance from 128.
#include "analysis/vqd/vqd_detect.h"
#include "analysis/vqd/vqd_ops.h"

namespace vqd {
namespace {

// (100 x own + r - ratio x other) / r, halved and limited to 1..100.
uint32_t LumaScore(uint64_t own, uint64_t other, uint64_t ratio, int64_t r) {
  const int64_t q = (100 * static_cast<int64_t>(own) + r - static_cast<int64_t>(ratio * other)) / r;
  const int64_t s = q >> 1;
  return static_cast<uint32_t>(s < 1 ? 1 : s > 100 ? 100 : s);
}

}  // namespace

void LumaScores(const uint32_t h[256], uint32_t* dark, uint32_t* bright) {
  uint64_t nd = 0, dk = 0, nb = 0, bk = 0;
  for (uint32_t k = 0; k <= 128; ++k) {
    nd += h[k];
    dk += static_cast<uint64_t>(h[k]) * (128 - k) * (128 - k);
  }
  for (uint32_t k = 129; k < 256; ++k) {
    nb += h[k];
    bk += static_cast<uint64_t>(h[k]) * (k - 128) * (k - 128);
  }
  const uint64_t g = nd ? nb * 100 / nd : 10000;
  const uint64_t f = nb ? nd * 100 / nb : 10000;
  const int64_t r = static_cast<int64_t>((nd + nb) * 13225 / 2);
  if (r == 0) {  // nothing measured
    *dark = *bright = 1;
    return;
  }
  *dark = LumaScore(dk, bk, g, r);
  *bright = LumaScore(bk, dk, f, r);
}

int32_t MeasureLuma(const Pic& pic, const Window& win, const Work& work, uint32_t* dark,
                    uint32_t* bright) {
  if (!pic.luma || !work.p || !dark || !bright) return -21;
  if (work.size < kLumaWork) return -22;
  uint32_t* hist = reinterpret_cast<uint32_t*>(work.p);
  const vqdops::Plane y{pic.luma + static_cast<size_t>(win.y) * pic.lumaStride + win.x,
                        pic.lumaStride, win.w, win.h};
  if (vqdops::Hist(y, hist) != 0) return -22;
  LumaScores(hist, dark, bright);
  return 0;
}

}  // namespace vqd
