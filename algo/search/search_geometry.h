// Integer geometry of the matcher: orientation, segment meeting, point in polygon.
#pragma once

#include <cstdint>

namespace ivs {

struct Pt {
  int32_t x, y;
};

inline int Orient(Pt a, Pt b, Pt c) {
  const int64_t v = static_cast<int64_t>(b.x - a.x) * (c.y - a.y) -
                    static_cast<int64_t>(b.y - a.y) * (c.x - a.x);
  return (v > 0) - (v < 0);
}

inline bool Within(Pt a, Pt b, Pt p) {
  return (a.x < b.x ? a.x : b.x) <= p.x && p.x <= (a.x > b.x ? a.x : b.x) &&
         (a.y < b.y ? a.y : b.y) <= p.y && p.y <= (a.y > b.y ? a.y : b.y);
}

// The end points of each segment are not strictly on one side of the other.
inline bool SegmentsMeet(Pt a, Pt b, Pt c, Pt d) {
  const int o1 = Orient(a, b, c), o2 = Orient(a, b, d), o3 = Orient(c, d, a), o4 = Orient(c, d, b);
  if (o1 * o2 < 0 && o3 * o4 < 0) return true;
  return (o1 == 0 && Within(a, b, c)) || (o2 == 0 && Within(a, b, d)) ||
         (o3 == 0 && Within(c, d, a)) || (o4 == 0 && Within(c, d, b));
}

// Ray from the point towards (x0, 0); x0 moves by one while the ray passes through a
// vertex, at most 10 times; the parity of the crossings decides.
inline bool PointInPolygon(const Pt* v, int n, Pt p) {
  if (n < 3) return false;
  Pt ref{0, 0};
  for (int moves = 0;; ++moves) {
    bool through = false;
    for (int i = 0; i < n && !through; ++i)
      through = Orient(ref, p, v[i]) == 0 && Within(ref, p, v[i]);
    if (!through) break;
    if (moves == 10) return false;
    ++ref.x;
  }
  int crossings = 0;
  for (int i = 0; i < n; ++i) crossings += SegmentsMeet(ref, p, v[i], v[(i + 1) % n]);
  return crossings & 1;
}

// A box (inclusive corners) meets a segment: an edge meets it or an end lies inside.
inline bool BoxMeetsSegment(Pt lo, Pt hi, Pt a, Pt b) {
  const Pt c[4] = {lo, {hi.x, lo.y}, hi, {lo.x, hi.y}};
  for (int e = 0; e < 4; ++e)
    if (SegmentsMeet(a, b, c[e], c[(e + 1) % 4])) return true;
  auto in = [&](Pt p) { return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y; };
  return in(a) || in(b);
}

}  // namespace ivs
