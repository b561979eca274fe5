// Drawing and scaling of semi-planar pictures (NV12, NV16) in our own code.
#pragma once

#include <cstdint>

#include "platform/mpi_video.h"

namespace plat {

// The synthetic camera picture: a fixed diagonal luma gradient, in a band at the top
// a box that moves 8 pixels per frame and the camera number and frame count in
// digits, and below the band the camera's identity strip (see PatternIdBits), big
// enough to be read back after scaling and encoding. `full` redraws everything, else
// only the band and the strip (a buffer keeps the rest; the strip is redrawn because
// a mux change may bring another camera to the same buffers).
void DrawPattern(const VIDEO_FRAME_S& f, uint32_t chan, uint32_t frameNo, bool full);
// Luma of the gradient at (x, y), what a reader of the picture expects outside the band.
inline uint8_t PatternLuma(uint32_t x, uint32_t y) { return static_cast<uint8_t>(16 + ((x + y) * 200 / 4096) % 200); }
inline constexpr uint32_t kPatternBandRows = 40;
inline constexpr uint32_t kPatternBoxW = 32;
// Left edge of the moving box in frame `frameNo` of a picture `w` wide.
inline uint32_t PatternBoxX(uint32_t frameNo, uint32_t w) { return w > kPatternBoxW ? (frameNo * 8) % (w - kPatternBoxW) : 0; }
// The identity strip: kPatternIdCells cells side by side over the whole width, rows
// kPatternIdTop to kPatternIdTop + kPatternIdRows - 1; cell i is bright (235) when bit
// i of PatternIdBits is set, else dark (16). Cell 0 is always bright, so a picture
// without a camera (flat) has no identity; cells 1 to 6 carry the camera number.
inline constexpr uint32_t kPatternIdTop = 48;
inline constexpr uint32_t kPatternIdRows = 48;
inline constexpr uint32_t kPatternIdCells = 8;
inline uint32_t PatternIdBits(uint32_t cam) { return 1u | (cam & 63u) << 1; }
// A flat picture.
void FillPicture(const VIDEO_FRAME_S& f, uint8_t y, uint8_t uv);
// Nearest-neighbour copy of `src` (crop rectangle `crop`) into `dst`'s size and format.
void ScalePicture(const VIDEO_FRAME_S& src, const RECT_S& crop, const VIDEO_FRAME_S& dst);

}  // namespace plat
