/*
 * Finds faces in one grey picture by sliding a cascade window over an integral image at growing
 * sizes. FdDetect drives the rest: it may narrow the size range from earlier counts, may mark
 * moved blocks, scans, groups the hits, looks again around weak groups and removes overlapping
 * faces. FdDetectorInit has to succeed first, because it provides the buffers, cascades and size
 * table used here. State carries over between calls: the hits in list_a and the previous picture
 * feed the motion gate, and the size histogram feeds the adaptive range, so the order of steps
 * inside FdDetect matters.
 */
#include "algo/facedet/lbp_detect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "algo/facedet/face_model.h"
#include "algo/facedet/fd_bump.h"

namespace {

using Sz = size_t;
Sz R16(Sz n) { return FdBump::Round16(n); }

Sz PlaneBytes(int width, int height) { return Sz(width) * Sz(height); }
Sz IntegralBytes(int width, int height) { return sizeof(int32_t) * Sz(width + 1) * Sz(height + 1); }

}  // namespace

// Adds up the same buffers that FdDetectorInit takes, each rounded up on its own. A buffer added
// or resized there needs the same change here, or the block runs out of room.
uint32_t FdDetectorMemSize(int width, int height) {
  Sz n = R16(IntegralBytes(width, height));
  n += 2 * R16(sizeof(FdHitBox) * kFdMaxHits);
  // Twice kFdMaxHits, because the final faces and the coarse groups share this one array.
  n += R16(sizeof(FdGroupFace) * 2 * kFdMaxHits);
  n += R16(sizeof(FdGroupWork));
  n += R16(kFdMaxHits);
  n += R16(sizeof(FdHitBox) * kFdMaxHits) + R16(sizeof(FdGroupFace) * kFdMaxHits);
  n += 3 * R16(PlaneBytes(width, height));
  return static_cast<uint32_t>(n);
}

// The pointers are tested together after the last Take, so on false the detector is only partly
// filled and must not be passed to FdDetect.
bool FdDetectorInit(FdDetector* d, FdBump* bump, int width, int height, const FdParamVars* vars) {
  d->width = width;
  d->height = height;
  d->vars = vars;
  d->factor = 1.25;
  d->integral = bump->Take<int32_t>(Sz(width + 1) * Sz(height + 1));
  d->list_a = bump->Take<FdHitBox>(kFdMaxHits);
  d->list_b = bump->Take<FdHitBox>(kFdMaxHits);
  d->faces = bump->Take<FdGroupFace>(2 * kFdMaxHits);
  d->work = bump->Take<FdGroupWork>();
  d->marks = bump->Take<uint8_t>(kFdMaxHits);
  d->cmd_hits = bump->Take<FdHitBox>(kFdMaxHits);
  d->cmd_faces = bump->Take<FdGroupFace>(kFdMaxHits);
  d->mask = bump->Take<uint8_t>(PlaneBytes(width, height));
  d->motion = bump->Take<uint8_t>(PlaneBytes(width, height));
  d->prev = bump->Take<uint8_t>(PlaneBytes(width, height));
  if (!d->integral || !d->list_a || !d->list_b || !d->faces || !d->work || !d->marks || !d->cmd_hits || !d->cmd_faces || !d->mask ||
      !d->motion || !d->prev) {
    return false;
  }
  d->coarse = d->faces + kFdMaxHits;
  if (!LbpCascadeLoad(&d->primary, face_model_data, face_model_data_words) ||
      !LbpCascadeLoad(&d->check, face_model_data_chk, face_model_data_words)) {
    return false;
  }
  // Only the check cascade gets this call; it is the one FdDetect hands to LbpConfidence.
  LbpCascadeWeights(&d->check);
  d->win_w = d->primary.win_w;
  d->win_h = d->primary.win_h;
  d->min_w = d->win_w;
  d->min_h = d->win_h;
  d->max_w = width;
  d->max_h = height;
  d->left = 0;
  d->right = static_cast<int16_t>(width - 1);
  d->top = 0;
  d->bottom = static_cast<int16_t>(height - 1);
  // size[k + 1] belongs to hist[k + 1], so the table must follow the scan: 24, 30, 38, 47 and so
  // on, the 24-pixel window times 1.25 per step. Entry 0 is 23, one below the smallest window, so
  // that a range starting just above it still includes 24.
  d->size[0][0] = d->size[0][1] = 23;
  for (int k = 0; k < kFdScales; ++k) {
    const int v = static_cast<int>(24 * std::pow(1.25, k) + 0.5);
    d->size[k + 1][0] = d->size[k + 1][1] = v;
  }
  d->sad = FD_sad16x16_c;
  return true;
}

// Back in state 0, FdDetect scans the rule's own size range until a new range has been learned and
// confirmed.
void FdAdaptiveReset(FdDetector* d) {
  std::memset(d->hist, 0, sizeof(d->hist));
  d->adapt = {};
}

// Both blocks are read with the same stride. The sum is at most 256 x 255 = 65280, far from
// overflow.
uint32_t FD_sad16x16_c(const uint8_t* a, const uint8_t* b, int stride) {
  uint32_t s = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = 0; x < 16; ++x) s += static_cast<uint32_t>(std::abs(a[y * stride + x] - b[y * stride + x]));
  }
  return s;
}

// The strict comparison keeps the first of equal peaks: {3, 7, 7} gives 7 at index 1. An empty
// array aborts the process, as there is no element to return.
void FD_get_max_loc(const int32_t* arr, int arr_len, int32_t* max_out, int* index_out) {
  if (arr_len <= 0) {
    std::fprintf(stderr, "lbp_detect: assertion \"arr_len > 0\" failed\n");
    std::abort();
  }
  int best = 0;
  for (int i = 1; i < arr_len; ++i) {
    if (arr[i] > arr[best]) best = i;
  }
  *max_out = arr[best];
  *index_out = best;
}

namespace {

// The count goes on rising once the list is full, so it tells how many hits were found, not how
// many are stored. Readers must cap it with kFdMaxHits before they index the list.
void AddHit(FdHitBox* list, int32_t* count, int x, int y, int w, int h) {
  if (*count < kFdMaxHits) list[*count] = {x, y, w, h};
  ++*count;
}

// Step 5: adapts the scan range to the sizes seen most.
void AdaptiveUpdate(FdDetector* d) {
  FdAdaptive& a = d->adapt;
  // A range in force stays until FdAdaptiveReset.
  if (a.state == 2) return;
  int32_t hist[kFdScales + 1];
  // FD_get_max_loc compares signed values, so large counters are capped instead of turning
  // negative.
  for (int k = 0; k <= kFdScales; ++k) hist[k] = static_cast<int32_t>(std::min<uint32_t>(d->hist[k], INT32_MAX));
  int32_t m = 0;
  int b = 0;
  FD_get_max_loc(hist, kFdScales + 1, &m, &b);
  if (m <= d->vars->adapt_peak) return;
  const int32_t x = static_cast<int32_t>(m * double(d->vars->adapt_percent) / 100 + 0.5);
  int lo = b, hi = b;
  if (hist[b] > x) {
    // Walks outwards from the peak to the first size on each side whose count is not above the
    // threshold x. With a peak of 1000 and 30 percent, x is 300.
    lo = b - 1;
    while (lo > 0 && hist[lo] > x) --lo;
    lo = std::max(lo, 0);
    hi = b + 1;
    while (hi < kFdScales && hist[hi] > x) ++hi;
    hi = std::min(hi, kFdScales);
  }
  // The two outer sizes are themselves left out, hence + 1 and - 1. If the peak is at 47 and its
  // neighbours 38 and 59 are weak, the range becomes 39 to 58.
  const int32_t cand[4] = {d->size[lo][0] + 1, d->size[lo][1] + 1, d->size[hi][0] - 1, d->size[hi][1] - 1};
  const bool same = a.min_w == cand[0] && a.min_h == cand[1] && a.max_w == cand[2] && a.max_h == cand[3];
  // An unchanged candidate keeps its first peak, so growth is measured over several calls: stored
  // at 150 with a margin of 100, it comes into force once the peak exceeds 250. A different range
  // starts over as a new candidate.
  if (a.state == 1 && same) {
    if (m - a.peak > d->vars->adapt_margin) a.state = 2;
    return;
  }
  a = {cand[0], cand[1], cand[2], cand[3], 1, m};
}

// Step 3: marks the 16 x 16 blocks that moved and keeps the frame for the next call.
void MotionGate(FdDetector* d, const uint8_t* pix) {
  // Must run before the scan, since it reads the hits that the previous call left in list_a.
  const int w = d->width, h = d->height;
  const int bands = h / 16;
  for (int by = 0; by < bands; ++by) {
    for (int bx = 0; bx + 16 <= w; bx += 16) {
      const size_t at = Sz(by) * 16 * Sz(w) + Sz(bx);
      uint32_t sad = 0;
      for (int y = 0; y < 16; ++y) {
        const uint8_t* src = pix + at + Sz(y) * Sz(w);
        uint8_t* dst = d->prev + at + Sz(y) * Sz(w);
        for (int x = 0; x < 16; ++x) {
          sad += static_cast<uint32_t>(std::abs(src[x] - dst[x]));
          // Comparing and storing share one loop, so each pixel of prev is read just before it is
          // overwritten.
          dst[x] = src[x];
        }
      }
      const uint8_t v = sad >= static_cast<uint32_t>(d->vars->motion_threshold) ? 1 : 0;
      for (int y = 0; y < 16; ++y) std::memset(d->motion + at + Sz(y) * Sz(w), v, 16);
    }
  }
  // Rows below the last whole band have no block to compare. They are stored for the next call but
  // count as still: with 360 rows, 22 bands cover 352 and the last 8 get 0.
  const size_t tail = Sz(bands) * 16 * Sz(w);
  std::memcpy(d->prev + tail, pix + tail, PlaneBytes(w, h) - tail);
  std::memset(d->motion + tail, 0, PlaneBytes(w, h) - tail);
  const int n = std::min(d->prev_kept, kFdMaxHits);
  for (int i = 0; i < n; ++i) {
    // Opens a patch of 16 x 16 around the top left corner of each earlier hit, so a face that
    // stops moving is still searched. The corner is enough, because FdScan tests the motion map
    // just there.
    const int x0 = std::max(0, d->list_a[i].x - 8), y0 = std::max(0, d->list_a[i].y - 8);
    const int x1 = std::min(w, x0 + 16), y1 = std::min(h, y0 + 16);
    for (int y = y0; y < y1; ++y) {
      if (x1 > x0) std::memset(d->motion + Sz(y) * Sz(w) + Sz(x0), 1, Sz(x1 - x0));
    }
  }
}

// Turns a grid index into a pixel, with step holding 19 fraction bits; adding 1 << 18 rounds to
// nearest, so index 1 on a 3.5-pixel grid gives 4. The product needs 64 bits: with a 3-pixel step
// it passes the int32_t range above index 1365.
int FixedPos(int i, int32_t step) { return static_cast<int>((int64_t(i) * step + (1 << 18)) >> 19); }

struct Range {
  int min_w, min_h, max_w, max_h;
};

}  // namespace

void FdScan(const FdScanSpec& sp) {
  LbpCascade* c = sp.cascade;
  const int n = c->n;
  const int row = sp.width + 1;
  auto mask_at = [&sp](int x, int y) {
    if (x < 0 || y < 0 || x >= sp.width || y >= sp.height) return false;
    return sp.mask == nullptr || sp.mask[Sz(y) * Sz(sp.width) + Sz(x)] != 0;
  };
  double s = 1.0, g = sp.min_grid;
  for (int k = 0; k < kFdScales + 200; ++k) {
    const int w = static_cast<int>(c->win_w * s + 0.5), h = static_cast<int>(c->win_h * s + 0.5);
    // Sizes grow with each round, so the first one that is too large ends the scan. Sizes that are
    // too small are passed over while k still advances, which keeps the histogram index tied to
    // the size.
    if (w > sp.max_w || h > sp.max_h) break;
    if (w >= sp.min_w && h >= sp.min_h) {
      LbpPrepare(c, 0, s, sp.integral, row);
      const LbpPrepared& p = c->prep[0];
      const int32_t before = *sp.count_a;
      const int32_t step = static_cast<int32_t>(g * (1 << 19));
      const int j0 = static_cast<int>(sp.top / g), j1 = static_cast<int>((sp.bottom - h) / g);
      const int i0 = static_cast<int>(sp.left / g), i1 = static_cast<int>((sp.right - w) / g);
      for (int j = j0; j < j1; ++j) {
        const int y = FixedPos(j, step);
        for (int i = i0; i < i1; ++i) {
          const int x = FixedPos(i, step);
          // Only the four corners are looked up, so a window may still span a masked patch lying
          // between them.
          if (!mask_at(x, y) || !mask_at(x + w, y) || !mask_at(x, y + h - 1) || !mask_at(x + w, y + h - 1)) {
            continue;
          }
          if (sp.motion != nullptr && sp.motion[Sz(y) * Sz(sp.width) + Sz(x)] == 0) continue;
          if (!LbpFits(p, x, y, sp.width, sp.height)) continue;
          // The offset uses width + 1 entries per row, the layout of the integral image, unlike
          // the mask and motion lookups.
          const int passed = LbpStagesPassed(p, y * row + x, n);
          // A window passing the whole cascade is a hit whatever the cascade's length.
          if (passed == n) {
            AddHit(sp.list_a, sp.count_a, x, y, w, h);
          } else if (passed <= 5) {
            // An early rejection means the surroundings are unpromising too, so the row is crossed
            // faster. The loop's own ++i comes on top: 8 here moves on by 9 grid steps.
            i += 8;
          } else if (passed < 20) {
            i += 4;
          } else if (passed < 50) {
            i += 2;
          } else if (passed > 1000 && sp.list_b != nullptr) {
            AddHit(sp.list_b, sp.count_b, x, y, w, h);
          }
        }
      }
      // Uses the uncapped count, so the histogram stays right even after list_a is full.
      if (sp.hist != nullptr && k < kFdScales) sp.hist[k + 1] += static_cast<uint32_t>(*sp.count_a - before);
    }
    s *= sp.factor;
    g = s > sp.min_grid ? s : sp.min_grid;
  }
}

namespace {

// Step 4: the first pass over the pyramid.
void FirstPass(FdDetector* d, const Range& r) {
  // The histogram is not cleared between calls; its counts build up over the frames until
  // FdAdaptiveReset.
  FdScanSpec sp{&d->primary, d->integral, d->width, d->height, d->left, d->right, d->top, d->bottom,
                r.min_w, r.min_h, r.max_w, r.max_h, d->factor, 3.0, d->mask,
                d->vars->motion_gate ? d->motion : nullptr, d->hist, d->list_a, &d->count_a, d->list_b, &d->count_b};
  FdScan(sp);
}

// Step 7: looks again around a weak group at two neighbouring scales.
void Refine(FdDetector* d, const FdGroupFace& f, const Range& r) {
  // About 5 % below and above the group's own size, which falls between the 25 % steps of the
  // first pass. The smaller factor comes first, so a window that is too large can end the
  // function.
  static constexpr double kFactors[2] = {0.9534625875820938, 1.04880885};
  const int n = d->primary.n;
  const int row = d->width + 1;
  for (double fac : kFactors) {
    const double s = double(f.w) / d->win_w * fac;
    const double g = s > 2.0 ? s : 2.0;
    const int w = static_cast<int>(d->win_w * s + 0.5), h = static_cast<int>(d->win_h * s + 0.5);
    if (w > r.max_w || h > r.max_h) return;
    if (w < r.min_w || h < r.min_h) continue;
    LbpPrepare(&d->primary, 0, s, d->integral, row);
    const LbpPrepared& p = d->primary.prep[0];
    const int32_t step = static_cast<int32_t>(g * (1 << 19));
    // Starts are searched within a tenth of the group's size on each side. A group at x 100 and 50
    // wide gives 95 to 105; on a 2-pixel grid that is index 47 up to 51, or x 94 to 102.
    const int j0 = static_cast<int>(std::max(0, f.y - f.h / 10) / g);
    const int j1 = static_cast<int>(std::min(f.y + f.h / 10, d->height - 1 - h) / g);
    const int i0 = static_cast<int>(std::max(0, f.x - f.w / 10) / g);
    const int i1 = static_cast<int>(std::min(f.x + f.w / 10, d->width - 1 - w) / g);
    for (int j = j0; j < j1; ++j) {
      const int y = FixedPos(j, step);
      for (int i = i0; i < i1; ++i) {
        const int x = FixedPos(i, step);
        if (!LbpFits(p, x, y, d->width, d->height)) continue;
        const int passed = LbpStagesPassed(p, y * row + x, n);
        if (passed < 100 && passed < n) {
          ++i;
        } else if (passed == n) {
          AddHit(d->list_a, &d->count_a, x, y, w, h);
        }
      }
    }
  }
}

}  // namespace

int FdDetect(FdDetector* d, const uint8_t* pix) {
  Range r{d->min_w, d->min_h, std::min<int>(d->right - d->left, d->max_w),
          std::min<int>(d->bottom - d->top, d->max_h)};
  if (d->vars->adapt) {
    AdaptiveUpdate(d);
    if (d->adapt.state == 2) r = {d->adapt.min_w, d->adapt.min_h, d->adapt.max_w, d->adapt.max_h};
  }
  LbpIntegral(pix, d->width, d->height, d->integral);
  // Has to come before the counters are reset and the lists refilled, as it needs the previous
  // call's hits.
  if (d->vars->motion_gate) MotionGate(d, pix);
  d->count_a = d->count_b = 0;
  FirstPass(d, r);

  // A minimum of 0 keeps single hits as groups too, so that weak ones can be refined.
  const int c1 = FdGroup(d->list_a, std::min(d->count_a, kFdMaxHits), 0.15, 0, d->work, d->faces);
  const int c2 = FdGroup(d->list_b, std::min(d->count_b, kFdMaxHits), 0.15, 0, d->work, d->faces + c1);
  const int coarse = std::min(c1 + c2, kFdMaxHits);
  // The final grouping overwrites d->faces, so the coarse groups move to the second half of the
  // array. The cap keeps the two areas from overlapping.
  std::memcpy(d->coarse, d->faces, sizeof(FdGroupFace) * Sz(coarse));
  const int minn = d->vars->min_neighbours;
  for (int g = 0; g < coarse; ++g) {
    const FdGroupFace& f = d->coarse[g];
    // Groups from list a with at most minn hits would be dropped by the final grouping; refining
    // may add the hits they lack.
    if ((g < c1 && f.n <= minn) || (g >= c1 && f.n > 1)) Refine(d, f, r);
  }

  d->kept = std::min(d->count_a, kFdMaxHits);
  d->prev_kept = d->kept;
  int nf = FdGroup(d->list_a, d->kept, 0.2, minn, d->work, d->faces);
  for (int i = 0; i < nf; ++i) {
    FdGroupFace& f = d->faces[i];
    // The group's own count is replaced, since refining inflates it. The first similar coarse
    // group supplies the number, and groups from list a come first; without a match it is minn.
    f.n = minn;
    for (int g = 0; g < coarse; ++g) {
      if (FdSimilarF(d->coarse[g], f, 0.2f)) {
        f.n = d->coarse[g].n;
        break;
      }
    }
  }

  // Step 10: overlap removal by confidence; marked faces still take part.
  const LbpPlane plane{pix, d->integral, d->width, d->height};
  double* conf = d->work->conf;
  for (int i = 0; i < nf; ++i) {
    const FdGroupFace& f = d->faces[i];
    conf[i] = LbpConfidence(&d->check, plane, f.x, f.y, f.w, f.h, f.n);
  }
  return FdRemoveOverlaps(d->faces, nf, conf, d->marks);
}

int FdRemoveOverlaps(FdGroupFace* faces, int n, const double* conf, uint8_t* marks) {
  for (int i = 0; i < n; ++i) marks[i] = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      const FdGroupFace& a = faces[i];
      const FdGroupFace& b = faces[j];
      const int dx = std::abs((a.x + a.w / 2) - (b.x + b.w / 2));
      const int dy = std::abs((a.y + a.h / 2) - (b.y + b.h / 2));
      // For two 40 x 40 faces, the centres must be less than 10 apart across and less than 28
      // down.
      if (dx < static_cast<int>(0.25 * std::max(a.w, b.w)) && dy < static_cast<int>(0.7 * std::max(a.h, b.h))) {
        marks[conf[i] < conf[j] ? i : j] = 1;
      }
    }
  }
  int out = 0;
  for (int i = 0; i < n; ++i) {
    // Compacts in place, which works because out never passes i. conf is not moved along, so its
    // indexes no longer match the faces afterwards.
    if (!marks[i]) faces[out++] = faces[i];
  }
  return out;
}
