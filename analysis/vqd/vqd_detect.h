// The three detectors of the quality diagnosis and the sizes of their working memory.
// Each detector works in the one shared working block (they run one after the other).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vqd {

constexpr uint32_t Round128(uint64_t n) { return static_cast<uint32_t>((n + 127) / 128 * 128); }

// Blur: planes A and B, four per-block tables, a 64 x 64 magnitude block and the
// filter's row scratch.
constexpr uint32_t BlurPlane(uint32_t maxW, uint32_t maxH) {
  return Round128(static_cast<uint64_t>(maxW) * maxH);
}
constexpr uint32_t BlurTable(uint32_t maxW, uint32_t maxH) {
  return Round128(static_cast<uint64_t>(maxW / 64) * (maxH / 64) * 4);
}
inline constexpr uint32_t kBlurMagBytes = 64 * 64 * 2;
inline constexpr uint32_t kBlurExtra = 12288;  // magnitudes + filter scratch
constexpr uint32_t BlurWork(uint32_t maxW, uint32_t maxH) {
  return 2 * BlurPlane(maxW, maxH) + 4 * BlurTable(maxW, maxH) + kBlurExtra;
}

inline constexpr uint32_t kLumaWork = 1024;  // one 256-bin histogram

// Chroma: four histograms, the clamped luma and three colour planes, the clamped chroma.
inline constexpr uint32_t kChromaPixels = 262144;
constexpr uint32_t ChromaPixels(uint32_t maxW, uint32_t maxH) {
  const uint64_t n = static_cast<uint64_t>(maxW) * maxH;
  return static_cast<uint32_t>(n < kChromaPixels ? n : kChromaPixels);
}
constexpr uint32_t ChromaWork(uint32_t maxW, uint32_t maxH) {
  return 4096 + 4 * Round128(ChromaPixels(maxW, maxH)) + Round128(ChromaPixels(maxW, maxH) / 2);
}

// The picture as the detectors see it.
struct Pic {
  const uint8_t* luma;
  const uint8_t* chroma;
  uint32_t w, h, lumaStride, chromaStride;
};

// The part of the picture a detector measures.
struct Window {
  uint32_t x, y, w, h;
};

// Working memory: base and size.
struct Work {
  uint8_t* p;
  uint32_t size;
  uint32_t maxW, maxH;  // the instance's maximum picture size
};

// The measures end in these score functions (exposed for their tests).
struct BlurSums {
  uint64_t s;  // energies of the three kept blocks after eighteen passes
  uint64_t d;  // their |E1 - E10|
  uint64_t t;  // their E10
  uint64_t u;  // their E1
};
uint32_t BlurScore(const BlurSums& m, uint32_t level);

// The three blocks of largest d = |E1 - E10| in descending order, d below 1,024 ignored;
// a later block takes a place only with a strictly greater d.
inline constexpr uint32_t kBlurKept = 3;
inline constexpr uint32_t kBlurMinD = 1024;
struct BlurKept {
  uint32_t block;
  uint32_t d;
};
void KeepLargest(BlurKept kept[kBlurKept], uint32_t block, uint32_t d);
void LumaScores(const uint32_t hist[256], uint32_t* dark, uint32_t* bright);
// hy: clamped luma; rgb: the three colour planes; pixels: the samples measured.
uint32_t ChromaScore(const uint32_t hy[256], const uint32_t* const rgb[3], uint32_t pixels,
                     uint32_t level);

// The detectors: 0, -21 for a null argument, -22 when a pixel operation failed.
int32_t MeasureBlur(const Pic& pic, const Window& win, uint32_t level, const Work& work,
                    uint32_t* score);
int32_t MeasureLuma(const Pic& pic, const Window& win, const Work& work, uint32_t* dark,
                    uint32_t* bright);
int32_t MeasureChroma(const Pic& pic, const Window& win, uint32_t level, const Work& work,
                      uint32_t* score);

}  // namespace vqd
