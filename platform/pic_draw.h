// Drawing and scaling of semi-planar pictures (NV12, NV16) in our own code.
#pragma once

#include <cstdint>

#include "platform/mpi_video.h"

namespace plat {

// The synthetic camera picture: a fixed diagonal luma gradient, and in a band at the
// top a box that moves 8 pixels per frame and the channel number and frame count in
// digits. `full` redraws everything, else only the band (a buffer keeps the rest).
void DrawPattern(const VIDEO_FRAME_S& f, uint32_t chan, uint32_t frameNo, bool full);
// Luma of the gradient at (x, y), what a reader of the picture expects outside the band.
inline uint8_t PatternLuma(uint32_t x, uint32_t y) { return static_cast<uint8_t>(16 + ((x + y) * 200 / 4096) % 200); }
inline constexpr uint32_t kPatternBandRows = 40;
inline constexpr uint32_t kPatternBoxW = 32;
// Left edge of the moving box in frame `frameNo` of a picture `w` wide.
inline uint32_t PatternBoxX(uint32_t frameNo, uint32_t w) { return w > kPatternBoxW ? (frameNo * 8) % (w - kPatternBoxW) : 0; }
// A flat picture.
void FillPicture(const VIDEO_FRAME_S& f, uint8_t y, uint8_t uv);
// Nearest-neighbour copy of `src` (crop rectangle `crop`) into `dst`'s size and format.
void ScalePicture(const VIDEO_FRAME_S& src, const RECT_S& crop, const VIDEO_FRAME_S& dst);

}  // namespace plat
