// Boxes of centre and half sizes, clipped to the picture, and pixel counts inside them.
#pragma once

#include <algorithm>
#include <cstdint>

struct SmdRect {
  int left, top, right, bottom;  // inclusive
  bool Empty() const { return left > right || top > bottom; }
};

inline SmdRect SmdClipBox(int cx, int cy, int hw, int hh, int w, int h) {
  return {std::max(0, cx - hw), std::max(0, cy - hh), std::min(cx + hw, w - 1),
          std::min(cy + hh, h - 1)};
}

inline SmdRect SmdIntersect(const SmdRect& a, const SmdRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

// Set pixels of `plane` (row stride w) inside r.
inline uint32_t SmdCountSet(const uint8_t* plane, int w, const SmdRect& r) {
  uint32_t n = 0;
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x) n += plane[y * w + x] != 0;
  return n;
}
