/*
 * Evaluates a cascade of local binary pattern classifiers on windows of a grey picture and turns
 * the outcome into a confidence and a face score. A model is first loaded, then prepared for one
 * scale against one integral image, and only then evaluated at window offsets. The score functions
 * also need LbpCascadeWeights to have run after the load. Prepared classifiers hold pointers into
 * the integral buffer, so a new buffer, row length or scale calls for another LbpPrepare, while
 * new sums in the same buffer do not.
 */
#include "algo/facedet/lbp_cascade.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

// Needs room for (width + 1) x (height + 1) sums and rows of pix without padding. The zero top row
// and left column let box sums touch the picture's edge without special cases. The last sum can
// reach 255 x width x height, which fits 32 bits up to about 8.4 million pixels.
void LbpIntegral(const uint8_t* pix, int width, int height, int32_t* out) {
  const int row = width + 1;
  std::memset(out, 0, sizeof(int32_t) * static_cast<size_t>(row));
  for (int y = 0; y < height; ++y) {
    int32_t* o = out + static_cast<ptrdiff_t>(y + 1) * row;
    const int32_t* above = o - row;
    const uint8_t* p = pix + static_cast<ptrdiff_t>(y) * width;
    int32_t acc = 0;
    o[0] = 0;
    for (int x = 0; x < width; ++x) {
      acc += p[x];
      o[x + 1] = above[x + 1] + acc;
    }
  }
}

int64_t LbpBoxSum(const LbpPlane& p, int x0, int y0, int x1, int y1) {
  const ptrdiff_t row = p.width + 1;
  // Widening the first term makes the whole expression 64-bit. The corners are not checked, so
  // callers keep them within 0..width and 0..height.
  const int32_t* I = p.integral;
  return static_cast<int64_t>(I[y1 * row + x1]) - I[y0 * row + x1] - I[y1 * row + x0] +
         I[y0 * row + x0];
}

// The table holds 3 header words, n records of 11 words, n rectangles of 4 and an optional
// trailer. With n = 139 the rectangles start at word 1532 and the trailer is word 2088. When false
// is returned for a bad rectangle, c is already partly overwritten and must not be used.
bool LbpCascadeLoad(LbpCascade* c, const int32_t* words, size_t nwords) {
  if (nwords < 3) return false;
  const int32_t n = words[0];
  if (n <= 0 || n > kLbpMaxClassifiers || words[1] <= 0 || words[2] <= 0) return false;
  const size_t need = 3 + 15 * static_cast<size_t>(n);
  if (nwords < need) return false;
  c->n = n;
  c->win_w = words[1];
  c->win_h = words[2];
  c->stagewise = nwords > need ? words[need] : 0;
  const int32_t* rec = words + 3;
  const int32_t* rects = rec + 11 * n;
  for (int k = 0; k < n; ++k) {
    const int32_t* r = rec + 11 * k;
    // Both arrays get the same classifiers, so one model can be held prepared at two scales at
    // once.
    for (int prep = 0; prep < 2; ++prep) {
      LbpClassifier& cl = c->prep[prep].cls[k];
      for (int b = 0; b < 8; ++b) cl.bits[b] = static_cast<uint32_t>(r[b]);
      cl.leaf_clear = r[8];
      cl.leaf_set = r[9];
      // INT32_MIN never rejects; + 1 stays in range.
      cl.thr1 = r[10] + 1;
      // Only a classifier with a real threshold closes a stage; the others pass their sum on to
      // the next.
      cl.restart = c->stagewise == 1 && r[10] != INT32_MIN;
    }
    c->rect[k] = {rects[4 * k], rects[4 * k + 1], rects[4 * k + 2], rects[4 * k + 3]};
    if (c->rect[k].x < 0 || c->rect[k].y < 0 || c->rect[k].w <= 0 || c->rect[k].h <= 0) {
      return false;
    }
  }
  // The load sets no cell pointers or steps, so neither array may be evaluated before LbpPrepare.
  c->prep[0].scale16 = c->prep[1].scale16 = 0;
  return true;
}

// Divides each leaf's exponential by the sum of the larger one of every pair, so the best possible
// path adds up to about kLbpOne. For a single classifier with leaves -1 and +1 the set weight is
// 1048576 and the clear weight e^-2 of that, 141909.
void LbpCascadeWeights(LbpCascade* c) {
  double d = 0;
  for (int k = 0; k < c->n; ++k) {
    const LbpClassifier& cl = c->prep[0].cls[k];
    d += std::max(std::exp(cl.leaf_clear / double(kLbpOne)), std::exp(cl.leaf_set / double(kLbpOne)));
  }
  for (int k = 0; k < c->n; ++k) {
    const LbpClassifier& cl = c->prep[0].cls[k];
    c->weight_set[k] = static_cast<int32_t>(std::lround(std::exp(cl.leaf_set / double(kLbpOne)) / d * kLbpOne));
    c->weight_clear[k] =
        static_cast<int32_t>(std::lround(std::exp(cl.leaf_clear / double(kLbpOne)) / d * kLbpOne));
  }
}

void LbpPrepare(LbpCascade* c, int which, double s, const int32_t* integral, int32_t row) {
  LbpPrepared& p = c->prep[which];
  // The scale becomes 16.16 fixed point; block sizes are then rounded and origins cut off. At
  // scale 1.5 a width of 5 gives 8, but an x of 5 gives 7.
  const int64_t c16 = static_cast<int64_t>(s * 65536 + 0.5);
  p.reach_x = p.reach_y = 0;
  for (int k = 0; k < c->n; ++k) {
    const LbpRect& r = c->rect[k];
    const int32_t bw = static_cast<int32_t>((c16 * r.w + 32768) >> 16);
    const int32_t bh = static_cast<int32_t>((c16 * r.h + 32768) >> 16);
    const int32_t ox = static_cast<int32_t>((c16 * r.x) >> 16);
    const int32_t oy = static_cast<int32_t>((c16 * r.y) >> 16);
    LbpClassifier& cl = p.cls[k];
    cl.cell = integral + ox + static_cast<ptrdiff_t>(row) * oy;
    cl.step_y = bh * row;
    cl.step_x = bw;
    // The grid is three blocks wide and high, so this is the furthest integral column read, which
    // LbpFits compares with the picture.
    p.reach_x = std::max(p.reach_x, ox + 3 * bw);
    p.reach_y = std::max(p.reach_y, oy + 3 * bh);
  }
  p.scale16 = static_cast<int32_t>(c16);
}

namespace {

// The 8-bit MB-LBP code of classifier `cl` at window offset o.
inline int LbpCode(const LbpClassifier& cl, int32_t o) {
  // Four horizontal grid lines bound the three rows of blocks, and neighbouring blocks share their
  // corners.
  const int32_t* p0 = cl.cell + o;
  const int32_t* p1 = p0 + cl.step_y;
  const int32_t* p2 = p1 + cl.step_y;
  const int32_t* p3 = p2 + cl.step_y;
  const int32_t dx = cl.step_x;
  auto block = [dx](const int32_t* a, const int32_t* b, int col) {
    return a[col * dx] - a[(col + 1) * dx] - b[col * dx] + b[(col + 1) * dx];
  };
  const int32_t t = block(p1, p2, 1);
  // Bits run clockwise from the top left block in bit 7 to the middle left one in bit 0. Ties set
  // the bit, so a flat area gives 255.
  return (block(p0, p1, 0) >= t) << 7 | (block(p0, p1, 1) >= t) << 6 | (block(p0, p1, 2) >= t) << 5 |
         (block(p1, p2, 2) >= t) << 4 | (block(p2, p3, 2) >= t) << 3 | (block(p2, p3, 1) >= t) << 2 |
         (block(p2, p3, 0) >= t) << 1 | (block(p1, p2, 0) >= t);
}

// Looks the code up in a 256-bit table: code 200 is bit 8 of word 6.
inline bool BitSet(const LbpClassifier& cl, int code) { return (cl.bits[code >> 5] >> (code & 31)) & 1u; }

}  // namespace

// The offset is y x (width + 1) + x, counted in integral rows and not in picture rows. Nothing is
// range-checked here, so the window must have passed LbpFits.
int LbpStagesPassed(const LbpPrepared& p, int32_t offset, int n) {
  int32_t sum = 0;
  for (int k = 0; k < n; ++k) {
    const LbpClassifier& cl = p.cls[k];
    sum += BitSet(cl, LbpCode(cl, offset)) ? cl.leaf_set : cl.leaf_clear;
    if (sum < cl.thr1) return k;
    // The restart comes after the threshold test, which has to see the full sum of the stage.
    if (cl.restart) sum = 0;
  }
  return n;
}

int64_t LbpCascadeScore(const LbpCascade& c, const LbpPrepared& p, int32_t offset) {
  int32_t sum = 0;
  int64_t score = 0;
  for (int k = 0; k < c.n; ++k) {
    const LbpClassifier& cl = p.cls[k];
    const bool set = BitSet(cl, LbpCode(cl, offset));
    sum += set ? cl.leaf_set : cl.leaf_clear;
    score += set ? c.weight_set[k] : c.weight_clear[k];
    // Leaves the loop only after the weight was added, so a window rejected late scores higher
    // than one rejected early.
    if (sum < cl.thr1) break;
    if (cl.restart) sum = 0;
  }
  return score;
}

namespace {

constexpr int kKernel[5][5] = {{3, 13, 22, 13, 3},
                               {13, 60, 98, 60, 13},
                               {22, 98, 162, 98, 22},
                               {13, 60, 98, 60, 13},
                               {3, 13, 22, 13, 3}};

bool InsidePicture(const LbpPlane& p, int x, int y, int w, int h) {
  // Strict on the right and bottom: a box with x + w equal to the width counts as outside.
  return x >= 0 && y >= 0 && w > 0 && h > 0 && x + w < p.width && y + h < p.height;
}

}  // namespace

// Averages the cascade score over a 5 x 5 grid of windows around the box, the centre weighing
// most. It prepares array 0 of chk anew, so an earlier preparation of that array is lost. n must
// not be negative, as its square root is taken.
double LbpConfidence(LbpCascade* chk, const LbpPlane& plane, int x, int y, int w, int h, int n) {
  if (!InsidePicture(plane, x, y, w, h)) return 0;
  LbpPrepare(chk, 0, double(w) / chk->win_w, plane.integral, plane.width + 1);
  const LbpPrepared& p = chk->prep[0];
  const int m = (w + h) / 2;
  // The grid step grows with the box: a size of 96 gives step 4 and offsets from -8 to 8.
  const int u = m < 24 ? 1 : m / 24;
  const int t = m < 24 ? 2 : 2 * u;
  int64_t used = 0;
  double acc = 0;
  for (int j = 0; j < 5; ++j) {
    const int py = y - t + j * u;
    // Positions only grow, so one before the edge is skipped while one past the far edge ends the
    // loop.
    if (py < 0) continue;
    if (py >= plane.height - m) break;
    for (int i = 0; i < 5; ++i) {
      const int px = x - t + i * u;
      if (px < 0) continue;
      if (px >= plane.width - m) break;
      // A window reaching past the picture is left out like one past the edge.
      if (!LbpFits(p, px, py, plane.width, plane.height)) continue;
      acc += double(kKernel[j][i]) * double(LbpCascadeScore(*chk, p, py * (plane.width + 1) + px));
      used += kKernel[j][i];
    }
  }
  // Every window may have been left out, and the average would then divide by zero.
  if (used == 0) return 0;
  // The neighbour factor is sqrt(n) / 11, capped at 121 neighbours: 4 give about 0.18 and 121 or
  // more about 1.
  return std::sqrt(double(std::min(n, 121))) * 0.090909 * acc / (double(used) * kLbpOne);
}

double LbpFaceScore(LbpCascade* chk, const LbpPlane& plane, int x, int y, int w, int h, int n,
                    int32_t sharpness_param, int* percent) {
  *percent = 0;
  if (!InsidePicture(plane, x, y, w, h)) return 0;
  const double e = LbpConfidence(chk, plane, x, y, w, h, n);
  // Brightness is measured on the inner 80 percent: x = 32 and w = 96 give columns 42 up to, not
  // including, 118.
  const int x1 = int(x + 0.1 * w + 0.5), x2 = int(x + 0.9 * w + 0.5);
  const int y1 = int(y + 0.1 * h + 0.5), y2 = int(y + 0.9 * h + 0.5);
  const int64_t area = int64_t(x2 - x1) * (y2 - y1);
  const double f = area > 0 ? double(LbpBoxSum(plane, x1, y1, x2, y2)) / double(area) : 0;
  double score = e;
  // Mean brightness from 50 to 150 keeps the full score, with a linear fall on both sides: 40
  // keeps 0.8, 175 keeps 0.5, and 200 or more nothing.
  if (f < 50) {
    score = e * f / 50;
  } else if (f >= 200) {
    score = 0;
  } else if (f > 150) {
    score = e * (200 - f) / 50;
  }
  if (score != 0) {
    const int mx = int(0.15 * w + 0.5), my = int(0.15 * h + 0.5);
    // The 3 x 3 neighbourhood must stay inside the picture.
    const int gx0 = std::max(x + mx, 1), gx1 = std::min(x + w - mx, plane.width - 1);
    const int gy0 = std::max(y + my, 1), gy1 = std::min(y + h - my, plane.height - 1);
    double dev = 0;
    int64_t cnt = 0;
    for (int py = gy0; py < gy1; ++py) {
      for (int px = gx0; px < gx1; ++px) {
        const double mean = double(LbpBoxSum(plane, px - 1, py - 1, px + 2, py + 2)) / 9.0;
        dev += std::fabs(mean - plane.pix[py * plane.width + px]);
        ++cnt;
      }
    }
    // Twice the mean distance of a pixel from its 3 x 3 average, damped as the face gets brighter:
    // at f = 100 the factor is about 0.45.
    const double g = cnt > 0 ? 2.0 * dev / double(cnt) * std::pow(0.992, f) : 0;
    const double thr = sharpness_param / 100.0;
    // g is never negative, so g < thr implies a positive thr and the division is defined.
    if (g < thr) score = score * g / thr;
  }
  *percent = int(e * 100 + 0.5);
  return score;
}
