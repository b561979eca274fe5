/*
 * Draws test patterns and scales pictures held as a luma plane and an interleaved chroma plane,
 * each with its own stride. DrawPattern lays down the background first, then the box, digits and
 * identity strip, since each later step overwrites what is beneath it. ScalePicture works
 * independently of the drawing and converts between the two chroma layouts as it copies.
 */
#include "platform/pic_draw.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace plat {
namespace {

// 3 x 5 digit glyphs, one row a byte (bit 2 leftmost).
constexpr uint8_t kDigits[10][5] = {{7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7},
                                    {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1},
                                    {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};
constexpr uint32_t kCell = 4;  // pixels per glyph dot

// 4:2:2 keeps a chroma row for each luma row, 4:2:0 one for every two.
uint32_t ChromaRows(const VIDEO_FRAME_S& f) {
  return f.enPixelFormat == PIXEL_FORMAT_YUV_SEMIPLANAR_422 ? f.u32Height : f.u32Height / 2;
}

void DrawText(const VIDEO_FRAME_S& f, uint32_t x0, uint32_t y0, const char* text) {
  auto* y = static_cast<uint8_t*>(f.pVirAddr[0]);
  for (uint32_t i = 0; text[i]; ++i) {
    // Other characters draw nothing but still take up a place, so a space leaves a gap.
    if (text[i] < '0' || text[i] > '9') continue;
    const uint8_t* g = kDigits[text[i] - '0'];
    for (uint32_t r = 0; r < 5 * kCell; ++r)
      for (uint32_t c = 0; c < 3 * kCell; ++c) {
        // Each character advances 16 pixels: three dots of 4 pixels and one blank dot.
        uint32_t px = x0 + i * 4 * kCell + c, py = y0 + r;
        if (px >= f.u32Width || py >= f.u32Height) continue;
        // Only lit dots are written, so the background must have been cleared beforehand.
        if (g[r / kCell] & (4 >> (c / kCell))) y[py * f.u32Stride[0] + px] = 235;
      }
  }
}

// The camera's identity strip, luma only (chroma stays neutral).
void DrawIdStrip(const VIDEO_FRAME_S& f, uint32_t cam) {
  auto* y = static_cast<uint8_t*>(f.pVirAddr[0]);
  auto* c = static_cast<uint8_t*>(f.pVirAddr[1]);
  const uint32_t w = f.u32Width, h = f.u32Height, bits = PatternIdBits(cam);
  for (uint32_t r = kPatternIdTop; r < kPatternIdTop + kPatternIdRows && r < h; ++r) {
    uint8_t* line = y + r * f.u32Stride[0];
    for (uint32_t i = 0; i < kPatternIdCells; ++i) {
      // Computing both edges from i leaves no gap when the width is not a multiple of 8: at 710
      // wide, cell 0 is 0 to 87 and cell 1 is 88 to 176.
      const uint32_t x0 = i * w / kPatternIdCells, x1 = (i + 1) * w / kPatternIdCells;
      // Camera 5 gives bits 1011 in binary, so cells 0, 1 and 3 are bright.
      std::memset(line + x0, (bits >> i) & 1 ? 235 : 16, x1 - x0);
    }
  }
  const uint32_t crow = ChromaRows(f);
  for (uint32_t r = kPatternIdTop; r < kPatternIdTop + kPatternIdRows && r < h; ++r) {
    // At height 576 in 4:2:0, luma rows 48 to 95 fall on chroma rows 24 to 47, each set twice.
    const uint32_t cr = r * crow / h;
    std::memset(c + cr * f.u32Stride[1], 128, w);
  }
}

}  // namespace

void FillPicture(const VIDEO_FRAME_S& f, uint8_t yv, uint8_t uv) {
  auto* y = static_cast<uint8_t*>(f.pVirAddr[0]);
  auto* c = static_cast<uint8_t*>(f.pVirAddr[1]);
  for (uint32_t r = 0; r < f.u32Height; ++r) std::memset(y + r * f.u32Stride[0], yv, f.u32Width);
  for (uint32_t r = 0; r < ChromaRows(f); ++r) std::memset(c + r * f.u32Stride[1], uv, f.u32Width);
}

void DrawPattern(const VIDEO_FRAME_S& f, uint32_t chan, uint32_t frameNo, bool full) {
  auto* y = static_cast<uint8_t*>(f.pVirAddr[0]);
  auto* c = static_cast<uint8_t*>(f.pVirAddr[1]);
  const uint32_t w = f.u32Width, h = f.u32Height;
  const uint32_t rows = full ? h : (kPatternBandRows < h ? kPatternBandRows : h);
  for (uint32_t r = 0; r < rows; ++r) {
    uint8_t* line = y + r * f.u32Stride[0];
    // Blanking the band erases the previous frame's box and digits, even on a partial redraw.
    for (uint32_t x = 0; x < w; ++x) line[x] = r < kPatternBandRows ? 16 : PatternLuma(x, r);
  }
  // Scales the band to chroma rows: 40 of 576 luma rows cover 20 of 288. The fallback to 1 avoids
  // dividing by zero.
  const uint32_t crow = ChromaRows(f), cband = crow * (rows < h ? rows : h) / (h ? h : 1);
  for (uint32_t r = 0; r < (full ? crow : cband); ++r) std::memset(c + r * f.u32Stride[1], 128, w);
  // The box: full height of the band, bright.
  uint32_t bx = PatternBoxX(frameNo, w);
  for (uint32_t r = 0; r < kPatternBandRows && r < h; ++r)
    std::memset(y + r * f.u32Stride[0] + bx, 200, kPatternBoxW < w ? kPatternBoxW : w);
  char text[32];
  // The remainders hold the text at two and six digits, so both numbers keep their positions.
  std::snprintf(text, sizeof(text), "%02u %06u", chan % 100, frameNo % 1000000);
  DrawText(f, kPatternBoxW + 8 < w ? w / 2 : 0, 10, text);
  // Comes after the gradient, which would otherwise cover the strip on a full redraw.
  DrawIdStrip(f, chan);
}

// The crop must lie inside the source, as its position and size are used without clipping.
void ScalePicture(const VIDEO_FRAME_S& src, const RECT_S& crop, const VIDEO_FRAME_S& dst) {
  const auto* sy = static_cast<const uint8_t*>(src.pVirAddr[0]);
  const auto* sc = static_cast<const uint8_t*>(src.pVirAddr[1]);
  auto* dy = static_cast<uint8_t*>(dst.pVirAddr[0]);
  auto* dc = static_cast<uint8_t*>(dst.pVirAddr[1]);
  const uint32_t cw = crop.u32Width, ch = crop.u32Height, cx = static_cast<uint32_t>(crop.s32X),
                 cy = static_cast<uint32_t>(crop.s32Y);
  const uint32_t dw = dst.u32Width, dh = dst.u32Height;
  // Also keeps the divisions below from dividing by zero.
  if (!cw || !ch || !dw || !dh) return;
  // The source column of every destination column and chroma pair, worked out once
  // per picture; rows of the same width are plain copies.
  std::vector<uint32_t> cols(dw), pairs(dw / 2);
  for (uint32_t x = 0; x < dw; ++x) cols[x] = x * cw / dw;
  // Byte offset of the pair's first sample, so it is always even. Halving a width of 720 maps pair
  // 1 to offset 4.
  for (uint32_t x = 0; x < dw / 2; ++x) pairs[x] = 2 * ((x * (cw / 2)) / (dw / 2));
  for (uint32_t r = 0; r < dh; ++r) {
    const uint8_t* sl = sy + (cy + r * ch / dh) * src.u32Stride[0] + cx;
    uint8_t* dl = dy + r * dst.u32Stride[0];
    if (cw == dw) {
      std::memcpy(dl, sl, dw);
      continue;
    }
    const uint32_t* col = cols.data();
    for (uint32_t x = 0; x < dw; ++x) dl[x] = sl[col[x]];
  }
  const bool s422 = src.enPixelFormat == PIXEL_FORMAT_YUV_SEMIPLANAR_422;
  const uint32_t dch = dst.enPixelFormat == PIXEL_FORMAT_YUV_SEMIPLANAR_422 ? dh : dh / 2;
  for (uint32_t r = 0; r < dch; ++r) {
    // A 4:2:0 source has half the rows, so the luma row is halved; going to 4:2:2, each chroma row
    // is then used twice at equal height.
    uint32_t srow = s422 ? cy + r * ch / dch : (cy + r * ch / dch) / 2;
    // Rounding an odd left edge down to even keeps U and V from being swapped.
    const uint8_t* sl = sc + srow * src.u32Stride[1] + (cx & ~1u);
    uint8_t* dl = dc + r * dst.u32Stride[1];
    if (cw / 2 == dw / 2) {
      std::memcpy(dl, sl, 2 * (dw / 2));
      continue;
    }
    const uint32_t* pair = pairs.data();
    for (uint32_t x = 0; x < dw / 2; ++x) {
      dl[2 * x] = sl[pair[x]];
      dl[2 * x + 1] = sl[pair[x] + 1];
    }
  }
}

}  // namespace plat
