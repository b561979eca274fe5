// The library's pixel operations: plain integer code on 8-bit planes with strides.
// Each returns 0, or -1 for a null plane, an empty size or a stride below the width.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vqdops {

// One 8-bit plane (or a part of one): first sample, bytes per row, size.
struct Plane {
  const uint8_t* p;
  uint32_t stride;
  uint32_t w;
  uint32_t h;
};

// Scratch bytes the smoothing filter needs for a row of `w` samples.
constexpr uint32_t FilterScratch(uint32_t w) { return 2 * (w + 2); }

// 3 x 3 smoothing (14 14 14 / 14 16 14 / 14 14 14, (sum + 64) >> 7, edges replicated)
// of `src` into `dst` (same size, rows of `dstStride`). `scratch` holds FilterScratch(w)
// bytes, 2-byte aligned. `dst` must not overlap `src`.
int32_t Filter3x3(const Plane& src, uint8_t* dst, uint32_t dstStride, uint16_t* scratch);

// Gradient magnitudes |p(x,y) - p(x,y+1)| + |p(x,y) - p(x+1,y)| (edges replicated) of
// `src` into `dst`, src.w per row.
int32_t GradMag(const Plane& src, int16_t* dst);

// Every sample of `src` limited to lo..hi into `dst` (rows of src.w).
int32_t Clamp(const Plane& src, uint8_t lo, uint8_t hi, uint8_t* dst);

// Semi-planar 4:2:0 to three planes R, G, B (rows of `y.w`). `uv` holds (y.h + 1) / 2
// rows of y.w bytes (y.w even): U, V pairs.
int32_t YuvToRgb(const Plane& y, const Plane& uv, uint8_t* r, uint8_t* g, uint8_t* b);

// 256-bin histogram of `src`.
int32_t Hist(const Plane& src, uint32_t hist[256]);

}  // namespace vqdops
