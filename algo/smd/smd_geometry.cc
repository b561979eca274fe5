/*
 * Tests and rasterises polygons held in two forms. Normalised float vertices are checked for range
 * and a simple outline, SmdPixelPolygonOf turns them into clamped pixel positions, and
 * SmdRasterise fills a mask from that pixel polygon by asking SmdPointInPolygon about each pixel
 * of its bounding box. The pixel tests use exact integer cross products, the normalised ones
 * float. No state is kept between calls.
 */
#include "algo/smd/smd_geometry.h"

#include <algorithm>
#include <cmath>

int64_t SmdCross(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t cx, int64_t cy) {
  return (bx - ax) * (cy - ay) - (by - ay) * (cx - ax);
}

namespace {

int Sign(int64_t v) { return (v > 0) - (v < 0); }

// Compares against the segment's bounding box only, so the answer holds just for a point already
// known to be collinear; SmdSegmentsMeet checks for a zero sign first.
bool OnSegment(int ax, int ay, int bx, int by, int px, int py) {
  return std::min(ax, bx) <= px && px <= std::max(ax, bx) && std::min(ay, by) <= py &&
         py <= std::max(ay, by);
}

float CrossF(const IvsPoint& a, const IvsPoint& b, const IvsPoint& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool SegmentsMeetF(const IvsPoint& a, const IvsPoint& b, const IvsPoint& c, const IvsPoint& d) {
  const float d1 = CrossF(c, d, a), d2 = CrossF(c, d, b);
  const float d3 = CrossF(a, b, c), d4 = CrossF(a, b, d);
  if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0)))
    return true;
  auto on = [](const IvsPoint& p, const IvsPoint& q, const IvsPoint& r) {
    return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
           r.y <= std::max(p.y, q.y);
  };
  return (d1 == 0 && on(c, d, a)) || (d2 == 0 && on(c, d, b)) || (d3 == 0 && on(a, b, c)) ||
         (d4 == 0 && on(a, b, d));
}

}  // namespace

bool SmdSegmentsMeet(int ax, int ay, int bx, int by, int cx, int cy, int dx, int dy) {
  const int o1 = Sign(SmdCross(ax, ay, bx, by, cx, cy));
  const int o2 = Sign(SmdCross(ax, ay, bx, by, dx, dy));
  const int o3 = Sign(SmdCross(cx, cy, dx, dy, ax, ay));
  const int o4 = Sign(SmdCross(cx, cy, dx, dy, bx, by));
  // Multiplying signs instead of the 64-bit cross products rules out overflow. A zero sign never
  // passes here and is left to the touching cases below.
  if (o1 * o2 < 0 && o3 * o4 < 0) return true;
  return (o1 == 0 && OnSegment(ax, ay, bx, by, cx, cy)) ||
         (o2 == 0 && OnSegment(ax, ay, bx, by, dx, dy)) ||
         (o3 == 0 && OnSegment(cx, cy, dx, dy, ax, ay)) ||
         (o4 == 0 && OnSegment(cx, cy, dx, dy, bx, by));
}

// Counts the edges met by a line from an outside point (qx, 0); an odd count means inside. For the
// square (2,2) (6,2) (6,6) (2,6) and point (4,4), qx = 0 lines up with two corners, so qx becomes
// -1; only the left edge is then met, giving 1.
bool SmdPointInPolygon(const SmdPixelPolygon& poly, int x, int y) {
  const int n = poly.count;
  if (n < 3) return false;
  for (int i = 0; i < n; ++i)
    if (poly.pt[i][0] == x && poly.pt[i][1] == y) return true;
  int qx = 0;
  for (int moves = 0;;) {
    bool aligned = false;
    for (int i = 0; i < n && !aligned; ++i)
      aligned = SmdCross(qx, 0, x, y, poly.pt[i][0], poly.pt[i][1]) == 0;
    if (!aligned) break;
    // A vertex on the line would be counted by both of its edges and spoil the parity. Ten
    // reference points, 0 down to -9, are tried before the answer is false.
    if (++moves == 10) return false;
    --qx;
  }
  int crossings = 0;
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    crossings += SmdSegmentsMeet(qx, 0, x, y, poly.pt[i][0], poly.pt[i][1], poly.pt[j][0],
                                 poly.pt[j][1]);
  }
  return crossings & 1;
}

bool SmdVerticesInRange(const IvsPoint* v, int n) {
  // Written as a negated test so that NaN, which fails every comparison, is rejected too.
  for (int i = 0; i < n; ++i)
    if (!(v[i].x >= 0.0f && v[i].x <= 1.0f && v[i].y >= 0.0f && v[i].y <= 1.0f)) return false;
  return true;
}

bool SmdPolygonSimple(const IvsPoint* v, int n) {
  bool spread = false;
  // The cross product is twice a triangle's area, measured from the first edge; coinciding first
  // two vertices therefore fail as well, and so does n below 3.
  for (int i = 2; i < n && !spread; ++i) spread = std::fabs(CrossF(v[0], v[1], v[i])) > 0.0001f;
  if (!spread) return false;
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      if (j == i + 1 || (i == 0 && j == n - 1)) continue;  // adjacent edges
      if (SegmentsMeetF(v[i], v[(i + 1) % n], v[j], v[(j + 1) % n])) return false;
    }
  return true;
}

int SmdToPixel(float v, int size) {
  const float p = static_cast<float>(size) * v + 0.5f;
  // Only validated vertices lie in 0..1; a disabled rule's may not.
  if (!(p >= 0.0f)) return 0;
  // The limit is compared in float before the cast, so a huge value never reaches the int
  // conversion. With size 100, 0.25 gives 25 and 1.0 gives 99.
  return p >= static_cast<float>(size - 1) ? size - 1 : static_cast<int>(p);
}

void SmdPixelPolygonOf(const IvsPoint* v, int n, int w, int h, SmdPixelPolygon* out) {
  out->count = n;
  for (int i = 0; i < n; ++i) {
    out->pt[i][0] = static_cast<int16_t>(SmdToPixel(v[i].x, w));
    out->pt[i][1] = static_cast<int16_t>(SmdToPixel(v[i].y, h));
  }
}

uint32_t SmdRasterise(const SmdPixelPolygon& poly, int w, int h, uint8_t* mask,
                      uint16_t* left, uint16_t* right, uint16_t* top, uint16_t* bottom) {
  // The box starts inverted so that the first vertex sets all four sides. Vertices must already
  // lie inside w x h, because the mask index is not checked.
  int l = w - 1, r = 0, t = h - 1, b = 0;
  for (int i = 0; i < poly.count; ++i) {
    l = std::min<int>(l, poly.pt[i][0]);
    r = std::max<int>(r, poly.pt[i][0]);
    t = std::min<int>(t, poly.pt[i][1]);
    b = std::max<int>(b, poly.pt[i][1]);
  }
  *left = static_cast<uint16_t>(l);
  *right = static_cast<uint16_t>(r);
  *top = static_cast<uint16_t>(t);
  *bottom = static_cast<uint16_t>(b);
  uint32_t area = 0;
  for (int y = t; y <= b; ++y)
    for (int x = l; x <= r; ++x) {
      if (!SmdPointInPolygon(poly, x, y)) continue;
      mask[y * w + x] = 1;
      ++area;
    }
  return area;
}
