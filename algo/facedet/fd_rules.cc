/*
 * Checks detection rules and shield regions given in fractions of the frame and turns accepted
 * ones into pixel polygons, a pixel mask and size limits for the detector. Both accept functions
 * check the whole list before they store anything, so a refused list leaves the earlier settings
 * in force. The region and the shields share one mask, so a change to either paints it through
 * PaintMask. FdReadShields goes the other way, from stored pixels back to fractions.
 */
#include "algo/facedet/fd_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// NaN fails both comparisons and is refused too.
bool Unit(float v) { return v >= 0.0f && v <= 1.0f; }

// The two size boxes of a rule: a = minimum, b = maximum.
bool BoxesValid(const float a[4], const float b[4]) {
  double total = 0;
  bool a_any = false, b_any = false;
  for (int i = 0; i < 4; ++i) {
    if (!Unit(a[i]) || !Unit(b[i])) return false;
    total += double(a[i]) + double(b[i]);
    a_any |= a[i] != 0;
    b_any |= b[i] != 0;
  }
  if (a[0] + a[2] > 1.0f || a[1] + a[3] > 1.0f || b[0] + b[2] > 1.0f || b[1] + b[3] > 1.0f) return false;
  // Two all-zero boxes are refused; one alone is allowed and means that side sets no limit.
  if (total < 1e-6) return false;
  if (a_any && double(a[2]) * a[3] < 1e-6) return false;
  if (b_any && double(b[2]) * b[3] < 1e-6) return false;
  // A width or height of 0 in the maximum box is no limit, so the minimum is compared only with a
  // positive one.
  if (b[2] > 0 && a[2] > b[2]) return false;
  if (b[3] > 0 && a[3] > b[3]) return false;
  return true;
}

double Cross(const float* o, const float* a, const float* b) {
  return (double(a[0]) - o[0]) * (double(b[1]) - o[1]) - (double(a[1]) - o[1]) * (double(b[0]) - o[0]);
}

// Segments p1-p2 and p3-p4 cross or touch.
bool SegmentsMeet(const float* p1, const float* p2, const float* p3, const float* p4) {
  // The bounding boxes must overlap first: for two separate pieces of one straight line all cross
  // products are 0, and the sign test below would call them meeting.
  if (std::max(p1[0], p2[0]) < std::min(p3[0], p4[0]) || std::max(p3[0], p4[0]) < std::min(p1[0], p2[0]) ||
      std::max(p1[1], p2[1]) < std::min(p3[1], p4[1]) || std::max(p3[1], p4[1]) < std::min(p1[1], p2[1])) {
    return false;
  }
  return Cross(p1, p2, p3) * Cross(p1, p2, p4) <= 0 && Cross(p3, p4, p1) * Cross(p3, p4, p2) <= 0;
}

// ID rule shared by rules and shield regions: enabled ones non-zero and distinct.
template <typename T>
bool IdsValid(const T* items, int n) {
  for (int i = 0; i < n; ++i) {
    // Disabled entries may have ID 0 or repeat another's ID.
    if (items[i].enable != 1) continue;
    if (items[i].ID == 0) return false;
    for (int j = i + 1; j < n; ++j) {
      if (items[j].enable == 1 && items[j].ID == items[i].ID) return false;
    }
  }
  return true;
}

bool VerticesInUnit(const float (*v)[2], int n) {
  for (int k = 0; k < n; ++k) {
    if (!Unit(v[k][0]) || !Unit(v[k][1])) return false;
  }
  return true;
}

void PaintMask(FdDetector* det, const FdRegion* region, const FdShields* shields) {
  const int w = det->width, h = det->height;
  if (region->present) {
    std::memset(det->mask, 0, size_t(w) * size_t(h));
    FdFillPolygon(det->mask, w, h, region->poly, 1);
  }
  // Shields are painted after the region, so they win where the two overlap.
  for (const FdShield& s : shields->region) {
    if (s.enable == 1) FdFillPolygon(det->mask, w, h, s.poly, 0);
  }
}

int CompareInt(const void* a, const void* b) {
  const int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
  // Comparing instead of subtracting cannot overflow.
  return (x > y) - (x < y);
}

}  // namespace

bool FdPolygonValid(const float (*v)[2], int n) {
  if (n < 3) return false;
  bool off_line = false;
  // At least one vertex must lie clearly off the line through the first two, or the shape has no
  // area.
  for (int k = 2; k < n; ++k) {
    const double c = (double(v[0][1]) - v[1][1]) * (double(v[0][0]) - v[k][0]) -
                     (double(v[0][0]) - v[1][0]) * (double(v[0][1]) - v[k][1]);
    if (std::fabs(c) > 1e-4) off_line = true;
  }
  if (!off_line) return false;
  if (n == 3) return true;
  // Only edges that share no vertex are compared, since neighbours always touch. A four-sided
  // shape has two such pairs, 0 with 2 and 1 with 3, so a bow tie is refused. As j starts at i +
  // 2, i + 1 stays below n and needs no wrap.
  for (int i = 0; i < n; ++i) {
    for (int j = i + 2; j < n; ++j) {
      if (i == 0 && j == n - 1) continue;  // the first and the closing edge are neighbours
      if (SegmentsMeet(v[i], v[i + 1], v[j], v[(j + 1) % n])) return false;
    }
  }
  return true;
}

LibResult FdCheckRules(const FdRuleList* list, int width, int height, int win_w, int win_h) {
  uint32_t enabled = 0;
  for (const IvsRule& r : list->rule) enabled += r.enable == 1;
  // The caller's count must match the rules that are really enabled; an empty list with count 0
  // passes.
  if (enabled != list->count) return kFdErrRuleCount;
  if (enabled > 1) return kFdErrRule;
  if (!IdsValid(list->rule, kFdMaxRules)) return kFdErrId;
  for (const IvsRule& r : list->rule) {
    if (r.enable != 1) continue;
    float mn[4], mx[4];
    FdBoxArray(r.min_box, mn);
    FdBoxArray(r.max_box, mx);
    if (r.size_filter == 0 || r.size_mode != 0 || !BoxesValid(mn, mx)) {
      return kFdErrFaceSize;
    }
    // A maximum that is set must leave room for the detector window. At height 1080 a maximum of
    // 0.02 is 21 pixels, too small for a 24-pixel window.
    if (double(mx[2]) * mx[3] >= 1e-6 &&
        (static_cast<int>(mx[3] * height) < win_h || static_cast<int>(mx[2] * width) < win_w)) {
      return kFdErrFaceSize;
    }
  }
  for (const IvsRule& r : list->rule) {
    if (r.enable != 1) continue;
    if (r.rule_type != 1) return kFdErrRule;
    // The upper limit also protects the fixed vertex array filled in the next loop.
    if (r.vertex_num < 4 || r.vertex_num > kFdMaxVertices) return kFdErrPolygon;
  }
  for (const IvsRule& r : list->rule) {
    if (r.enable != 1) continue;
    const int n = static_cast<int>(r.vertex_num);
    float v[kFdMaxVertices][2];
    FdRuleVertices(r, v);
    if (!VerticesInUnit(v, n) || !FdPolygonValid(v, n)) return kFdErrPolygon;
  }
  return kFdOk;
}

void FdToPixels(const float (*v)[2], int n, int width, int height, FdPolygon* out) {
  out->n = n;
  for (int k = 0; k < n; ++k) {
    // A coordinate of 1.0 would land one past the edge: at width 640 it gives 640 and is pulled
    // back to 639.
    out->pt[k].x = static_cast<int16_t>(std::min(static_cast<int>(v[k][0] * width), width - 1));
    out->pt[k].y = static_cast<int16_t>(std::min(static_cast<int>(v[k][1] * height), height - 1));
  }
}

// Fills by rows with the even-odd rule: it collects where the edges cross a row, sorts the
// crossings and paints between pairs. At most kFdMaxVertices points fit, as each edge adds up to
// one crossing.
void FdFillPolygon(uint8_t* mask, int width, int height, const FdPolygon& poly, uint8_t value) {
  if (poly.n < 3) return;
  int ymin = poly.pt[0].y, ymax = poly.pt[0].y;
  for (int k = 1; k < poly.n; ++k) {
    ymin = std::min<int>(ymin, poly.pt[k].y);
    ymax = std::max<int>(ymax, poly.pt[k].y);
  }
  // A polygon reaching below the frame is skipped as a whole, not clipped.
  if (ymax > height) return;
  if (ymax == height) ymax = height - 1;
  ymin = std::max(ymin, 0);
  int xs[kFdMaxVertices];
  for (int row = ymin; row <= ymax; ++row) {
    int m = 0;
    for (int k = 0; k < poly.n; ++k) {
      const FdPoint16 a = poly.pt[k], b = poly.pt[(k + 1) % poly.n];
      if (a.y == b.y) continue;
      const FdPoint16 lo = a.y < b.y ? a : b, hi = a.y < b.y ? b : a;
      // The lower end of an edge is left out, so a vertex shared by two edges is not counted twice
      // and crossings stay paired. As a result the polygon's last row is not painted.
      if (row < lo.y || row >= hi.y) continue;
      // For an edge from (10, 0) to (20, 4), row 2 gives x = 10 + 2 * 10 / 4 = 15.
      const double x = lo.x + double(row - lo.y) * double(hi.x - lo.x) / double(hi.y - lo.y);
      xs[m++] = std::min(static_cast<int>(x + 0.5), width - 1);
    }
    // Crossings arrive in edge order, and pairing works only from left to right.
    std::qsort(xs, size_t(m), sizeof(int), CompareInt);
    uint8_t* line = mask + size_t(row) * size_t(width);
    for (int k = 0; k + 1 < m; k += 2) {
      // The right end is excluded: crossings 10 and 20 paint pixels 10 to 19.
      const int x0 = std::max(xs[k], 0), x1 = xs[k + 1];
      if (x1 > x0) std::memset(line + x0, value, size_t(x1 - x0));
    }
  }
}

void FdRuleRange(const IvsRule* rule, int width, int height, int win_w, int win_h, int32_t* min_w,
                 int32_t* min_h, int32_t* max_w, int32_t* max_h) {
  *min_w = win_w;
  *min_h = win_h;
  *max_w = width;
  *max_h = height;
  // Without a rule the limits are the detector window and the whole frame; a box without area
  // keeps that default for its own side.
  if (rule == nullptr) return;
  float a[4], b[4];
  FdBoxArray(rule->min_box, a);
  FdBoxArray(rule->max_box, b);
  if (double(a[2]) * a[3] >= 1e-6) {
    *min_w = static_cast<int32_t>(a[2] * width + 0.5);
    *min_h = static_cast<int32_t>(a[3] * height + 0.5);
  }
  if (double(b[2]) * b[3] >= 1e-6) {
    *max_w = static_cast<int32_t>(b[2] * width + 0.5);
    *max_h = static_cast<int32_t>(b[3] * height + 0.5);
  }
}

LibResult FdAcceptRules(const FdRuleList* list, FdRegion* region, const FdShields* shields,
                        FdDetector* det) {
  const int w = det->width, h = det->height;
  const LibResult rc = FdCheckRules(list, w, h, det->win_w, det->win_h);
  // Region and detector are still untouched here, so a refusal changes nothing.
  if (rc != kFdOk) return rc;
  const IvsRule* rule = nullptr;
  for (const IvsRule& r : list->rule) {
    if (r.enable == 1) {
      rule = &r;
      break;
    }
  }
  if (rule != nullptr) {
    region->present = 1;
    float v[kFdMaxVertices][2];
    FdRuleVertices(*rule, v);
    FdToPixels(v, static_cast<int>(rule->vertex_num), w, h, &region->poly);
    // The box starts inside out, so the first vertex replaces all four limits.
    int l = w, r = 0, t = h, b = 0;
    for (int k = 0; k < region->poly.n; ++k) {
      l = std::min<int>(l, region->poly.pt[k].x);
      r = std::max<int>(r, region->poly.pt[k].x);
      t = std::min<int>(t, region->poly.pt[k].y);
      b = std::max<int>(b, region->poly.pt[k].y);
    }
    if (r == w) --r;
    if (b == h) --b;
    region->left = static_cast<int16_t>(l);
    region->right = static_cast<int16_t>(r);
    region->top = static_cast<int16_t>(t);
    region->bottom = static_cast<int16_t>(b);
    // The search box is widened to multiples of 16 but kept in the frame: left 37 becomes 32 and
    // right 100 becomes 112, while right 635 at width 640 would be 640 and is cut to 639.
    det->left = static_cast<int16_t>(l & ~15);
    det->right = static_cast<int16_t>(std::min((r + 15) & ~15, w - 1));
    det->top = static_cast<int16_t>(t & ~15);
    det->bottom = static_cast<int16_t>(std::min((b + 15) & ~15, h - 1));
    PaintMask(det, region, shields);
  } else {
    region->present = 0;
  }
  // Runs with a null rule too, so dropping the rule brings back the default sizes.
  FdRuleRange(rule, w, h, det->win_w, det->win_h, &det->min_w, &det->min_h, &det->max_w, &det->max_h);
  FdAdaptiveReset(det);
  return kFdOk;
}

LibResult FdAcceptShields(const FdShieldRegionList* list, const FdRegion* region, FdShields* shields,
                          FdDetector* det) {
  if (!IdsValid(list->region, kFdMaxShields)) return kFdErrId;
  for (const FdShieldRegion& s : list->region) {
    if (s.enable != 1) continue;
    // The record holds 10 vertices: more is refused like a rule's polygon.
    if (s.vertex_num < 2 || s.vertex_num > kFdMaxVertices) return kFdErrPolygon;
    const int n = static_cast<int>(s.vertex_num);
    if (!VerticesInUnit(s.vertex, n) || !FdPolygonValid(s.vertex, n)) return kFdErrPolygon;
  }
  // Reached only after all enabled regions have passed. The count is stored as given, without
  // comparing it to the enabled ones.
  shields->count = list->count;
  for (int i = 0; i < kFdMaxShields; ++i) {
    const FdShieldRegion& s = list->region[i];
    FdShield& d = shields->region[i];
    d.ID = s.ID;
    d.enable = s.enable;
    // A disabled shield gets an empty polygon, so it reads back with no vertices.
    d.poly = {};
    if (s.enable == 1) FdToPixels(s.vertex, static_cast<int>(s.vertex_num), det->width, det->height, &d.poly);
  }
  PaintMask(det, region, shields);
  return kFdOk;
}

void FdReadShields(const FdShields* shields, int width, int height, FdShieldRegionList* out) {
  std::memset(out, 0, sizeof(*out));
  out->count = shields->count;
  // The stored count is the caller's word; only the 4 records there are can be read.
  const uint32_t n = std::min<uint32_t>(shields->count, kFdMaxShields);
  for (uint32_t i = 0; i < n; ++i) {
    const FdShield& s = shields->region[i];
    FdShieldRegion& o = out->region[i];
    o.ID = s.ID;
    o.enable = s.enable;
    o.vertex_num = static_cast<uint32_t>(s.poly.n);
    // The fractions come from whole pixels and can differ slightly from those set: 1.0 at width
    // 640 was stored as 639 and reads back as 0.9984.
    for (int k = 0; k < s.poly.n; ++k) {
      o.vertex[k][0] = float(s.poly.pt[k].x) / float(width);
      o.vertex[k][1] = float(s.poly.pt[k].y) / float(height);
    }
  }
}
