/*
 * Carries targets from frame to frame by matching them with the foreground blobs. SmdTrackFrame
 * runs fixed passes over h->targets: boxes are reset to their smoothed size, targets pick a blob
 * and take its box, and conflicts between them become flags. Apply clears the flags, so the passes
 * that set the others must run between it and LifeUpdate, which turns flags into counters,
 * smoothing and deletions. LifeUpdate also pushes the history point that the straight-path and
 * moving confirmations then read. A target is dropped by setting active to 0, and later passes
 * skip it.
 */
#include "algo/smd/smd_track.h"

#include <cstdlib>
#include <cstring>

#include "algo/smd/smd_box.h"

namespace {

// Rounds to nearest for values from 0 up, such as 4.5 to 5. The cast truncates toward zero, so
// negative input would round differently; the callers pass half sizes.
int Round(float v) { return static_cast<int>(v + 0.5f); }
int Area(const SmdTrack& t) { return t.hw * t.hh; }

// Stricter than SmdOverlap, because it compares with the larger half size and not the sum. With
// half widths 10 and 4, centres 12 apart overlap there (12 < 14) but fail here (12 >= 10).
bool Loose(int cx1, int cy1, int hw1, int hh1, int cx2, int cy2, int hw2, int hh2) {
  return std::abs(cy1 - cy2) < std::max(hh1, hh2) && std::abs(cx1 - cx2) < std::max(hw1, hw2);
}

bool TrackBlobOverlap(const SmdTrack& t, const SmdBlob& b) {
  return SmdOverlap(t.cx, t.cy, t.hw, t.hh, b.cx, b.cy, b.hw, b.hh);
}

void Deactivate(SmdTrack& t) { t.active = 0; }

// The bounds are inclusive and nothing here clips them, so the box must already lie inside the
// picture. Values stop at 0 and 255 instead of wrapping.
void AdjustMap(SmdHandle* h, const SmdRect& r, int delta) {
  uint8_t* map = h->tracker->map;
  for (int y = r.top; y <= r.bottom; ++y)
    for (int x = r.left; x <= r.right; ++x) {
      const int v = map[y * h->width + x] + delta;
      map[y * h->width + x] = static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
    }
}

SmdRect SeedBox(const SmdTrack& t) {
  return {t.hist.seed_left, t.hist.seed_top, t.hist.seed_right, t.hist.seed_bottom};
}

SmdRect TargetBox(const SmdHandle* h, const SmdTrack& t) {
  return SmdClipBox(t.cx, t.cy, t.hw, t.hh, h->width, h->height);
}

// Sum of the squared errors of points 1..n against uniform motion along the chord from
// point 0 to point n (64-bit terms, each added in single precision).
float StraightError(const SmdTrackHistory& hs, int n) {
  const int64_t x0 = hs.pt[0][0], y0 = hs.pt[0][1];
  const int64_t dx = x0 - hs.pt[n][0], dy = y0 - hs.pt[n][1];
  const int64_t d = dx * dx + dy * dy;
  // Without net movement the error is 0, the same as for a perfect path, so StraightPath tests the
  // distance covered as well.
  if (d == 0 || n == 0) return 0.0f;
  float sum = 0.0f;
  for (int k = 1; k <= n; ++k) {
    // Projection parameter along (dx, dy) is s / d; uniform motion expects -k / n.
    const int64_t s = (hs.pt[k][0] - x0) * dx + (hs.pt[k][1] - y0) * dy;
    // num / (n * d) is how far the point is from its expected place, as a share of the chord; its
    // square times d is in squared pixels. For x = 4, 1, 0 (newest first), d is 16 and k = 1 gives
    // s = -12, num = -8 and 64 / 64 = 1: one pixel from the expected 2. Sideways offset does not
    // count.
    const int64_t num = s * n + static_cast<int64_t>(k) * d;
    sum += static_cast<float>(num * num) /
           (static_cast<float>(n) * static_cast<float>(n) * static_cast<float>(d));
  }
  return sum;
}

// Squared distances to the nearer chord end of the points projecting outside the chord.
float OutsideChord(const SmdTrackHistory& hs, int n) {
  const int64_t x0 = hs.pt[0][0], y0 = hs.pt[0][1];
  const int64_t xn = hs.pt[n][0], yn = hs.pt[n][1];
  const int64_t cx = xn - x0, cy = yn - y0, cc = cx * cx + cy * cy;
  float g = 0.0f;
  for (int k = 0; k <= n; ++k) {
    const int64_t px = hs.pt[k][0] - x0, py = hs.pt[k][1] - y0;
    const int64_t s = px * cx + py * cy;
    // Points beside the chord add nothing, however far off they are. On a chord from 0 to 10, a
    // point at 13 has s = 130 > 100 and adds 3 squared, 9. If both ends coincide, s and cc are 0
    // and the sum stays 0.
    if (s >= 0 && s <= cc) continue;
    const int64_t d0 = px * px + py * py;
    const int64_t qx = hs.pt[k][0] - xn, qy = hs.pt[k][1] - yn;
    const int64_t d1 = qx * qx + qy * qy;
    g += static_cast<float>(std::min(d0, d1));
  }
  return g;
}

void PushHistory(SmdTrack& t, int k) {
  SmdTrackHistory& hs = t.hist;
  std::memmove(&hs.pt[1], &hs.pt[0], sizeof(hs.pt[0]) * (kSmdHistory - 1));
  hs.pt[0][0] = t.cx;
  // Rows grow downward, so k = 1 records the bottom edge, -1 the top edge and 0 the centre.
  hs.pt[0][1] = static_cast<int16_t>(t.cy + k * t.hh);
  if (hs.count < kSmdHistory) ++hs.count;
  if (hs.c1 < kSmdHistory - 1) ++hs.c1;
  if (hs.c2 < kSmdHistory - 1) ++hs.c2;
}

int PointOffset(int traj_point) { return traj_point == 1 ? 1 : (traj_point == 2 ? -1 : 0); }

void Prepare(SmdHandle* h) {
  for (int i = 0; i < kSmdMaxTargets; ++i) {
    SmdTrack& t = h->targets[i];
    if (!t.active) continue;
    t.prev_x = t.cx;
    t.prev_y = t.cy;
    // Matching starts from the smoothed size, so one badly segmented blob does not distort the box
    // used in the next frame.
    t.prev_hw = static_cast<int16_t>(Round(t.shw));
    t.prev_hh = static_cast<int16_t>(Round(t.shh));
    t.hw = static_cast<uint16_t>(t.prev_hw);
    t.hh = static_cast<uint16_t>(t.prev_hh);
  }
}

void Associate(SmdHandle* h) {
  SmdBlobList* bl = h->blobs;
  for (int i = 0; i < kSmdMaxTargets; ++i) {
    SmdTrack& t = h->targets[i];
    t.blob = -1;
    if (!t.active) continue;
    const SmdRect tr = TargetBox(h, t);
    int taken = 0;
    uint32_t best = 0;
    // Only the first five overlapping blobs in list order are weighed; later ones are ignored even
    // if they fit better.
    for (int b = 0; b < bl->count && taken < 5; ++b) {
      const SmdBlob& blob = bl->blob[b];
      if (!TrackBlobOverlap(t, blob)) continue;
      ++taken;
      const SmdRect br = SmdClipBox(blob.cx, blob.cy, blob.hw, blob.hh, h->width, h->height);
      const SmdRect in = SmdIntersect(tr, br);
      const uint32_t weight = in.Empty() ? 0 : SmdCountSet(h->fg, h->width, in);
      // The blob sharing the most foreground pixels with the target wins. A tie keeps the earlier
      // blob, and a weight of 0 leaves the target without one, which Apply treats as lost.
      if (weight > best) {
        best = weight;
        t.blob = static_cast<int16_t>(b);
      }
    }
    if (t.blob >= 0) {
      t.mass = bl->blob[t.blob].pixels;
      ++bl->blob[t.blob].assoc;
    }
  }
}

void Apply(SmdHandle* h) {
  for (int i = 0; i < kSmdMaxTargets; ++i) {
    SmdTrack& t = h->targets[i];
    if (!t.active) continue;
    t.lost_now = 0;
    t.flags = 0;
    t.seen = 0;
    if (t.blob >= 0) {
      const SmdBlob& b = h->blobs->blob[t.blob];
      t.cx = b.cx;
      t.cy = b.cy;
      t.hw = static_cast<uint16_t>(b.hw);
      t.hh = static_cast<uint16_t>(b.hh);
    } else {
      t.lost_now = 1;
      t.flags = SMD_F_LOST;
      t.cx = t.prev_x;
      t.cy = t.prev_y;
      t.hw = static_cast<uint16_t>(t.prev_hw);
      t.hh = static_cast<uint16_t>(t.prev_hh);
    }
  }
}

void SharedBlobs(SmdHandle* h) {
  SmdBlobList* bl = h->blobs;
  SmdTrack* tg = h->targets;
  for (int b = 0; b < bl->count; ++b) {
    SmdBlob& blob = bl->blob[b];
    int n = 0;
    for (int i = 0; i < kSmdMaxTargets; ++i) n += tg[i].active && TrackBlobOverlap(tg[i], blob);
    if (n < 2) continue;
    blob.free = 0;
    for (int i = 0; i < kSmdMaxTargets; ++i)
      if (tg[i].active && TrackBlobOverlap(tg[i], blob)) tg[i].flags |= SMD_F_SHARED;
  }
  for (int b = 0; b < bl->count; ++b) {
    const SmdBlob& blob = bl->blob[b];
    int taken[kSmdMaxTargets], n = 0, sum_hw = 0, sum_hh = 0;
    for (int i = 0; i < kSmdMaxTargets; ++i) {
      SmdTrack& t = tg[i];
      // The flags must equal SHARED exactly, so a target that is also lost takes no part in the
      // merge.
      if (!t.active || t.flags != SMD_F_SHARED ||
          !Loose(t.cx, t.cy, t.hw, t.hh, blob.cx, blob.cy, blob.hw, blob.hh))
        continue;
      taken[n++] = i;
      sum_hw += t.hw;
      sum_hh += t.hh;
      // Targets merge only while their summed half sizes stay below the blob's in both directions,
      // which suggests pieces of one object. The largest survives, the lower slot on a tie, and
      // the sums restart from it so that later slots can still join.
      if (n < 2 || sum_hw >= blob.hw || sum_hh >= blob.hh) continue;
      int keep = taken[0];
      for (int j = 1; j < n; ++j)
        if (Area(tg[taken[j]]) > Area(tg[keep])) keep = taken[j];
      for (int j = 0; j < n; ++j)
        if (taken[j] != keep) Deactivate(tg[taken[j]]);
      taken[0] = keep;
      n = 1;
      sum_hw = tg[keep].hw;
      sum_hh = tg[keep].hh;
    }
  }
}

void Occlusion(SmdHandle* h) {
  SmdTrack* tg = h->targets;
  for (int i = 0; i < kSmdMaxTargets; ++i)
    for (int j = i + 1; j < kSmdMaxTargets; ++j) {
      if (!tg[i].active || !tg[j].active) continue;
      if (!Loose(tg[i].cx, tg[i].cy, tg[i].hw, tg[i].hh, tg[j].cx, tg[j].cy, tg[j].hw, tg[j].hh))
        continue;
      // On equal areas the higher slot gets the flag.
      SmdTrack& smaller = Area(tg[i]) < Area(tg[j]) ? tg[i] : tg[j];
      smaller.flags |= SMD_F_OCCLUDED;
    }
}

void BorderRule(SmdHandle* h) {
  if (h->settings->border_rule == 0) return;
  const int w = h->width, ht = h->height;
  for (int i = 0; i < kSmdMaxTargets; ++i) {
    SmdTrack& t = h->targets[i];
    if (!t.active) continue;
    if (!(t.cy + t.hh >= ht || t.cx + t.hw >= w || t.cx < t.hw || t.cy < t.hh)) continue;
    t.flags |= SMD_F_BORDER;
    // At the border a lost target goes at once, without waiting for loss_max.
    if (t.flags & SMD_F_LOST) {
      Deactivate(t);
    } else if (t.blob >= 0) {
      const SmdBlob& b = h->blobs->blob[t.blob];
      t.cx = b.cx;
      t.cy = b.cy;
      t.hw = static_cast<uint16_t>(b.hw);
      t.hh = static_cast<uint16_t>(b.hh);
    } else if (SmdCountSet(h->fg, w, TargetBox(h, t)) <
               static_cast<uint32_t>(0.4f * t.shw * t.shh + 0.5f)) {
      Deactivate(t);
    }
  }
}

void LifeUpdate(SmdHandle* h) {
  const SmdSettings& s = *h->settings;
  const int k = PointOffset(s.traj_point);
  for (int i = 0; i < kSmdMaxTargets; ++i) {
    SmdTrack& t = h->targets[i];
    if (!t.active) continue;
    const uint16_t f = t.flags;
    // Only a frame without any flag clears the counters. A target that is lost, then occluded,
    // then lost again keeps adding to the same lost_count, so the limits below are not about
    // consecutive frames.
    if (f == 0) t.shared_count = t.lost_count = t.border_count = t.occluded_count = 0;
    if ((f & SMD_F_SHARED) && t.shared_count < 255) ++t.shared_count;
    if (f & SMD_F_LOST) ++t.lost_count;
    if (f & SMD_F_OCCLUDED) ++t.occluded_count;
    if (f & SMD_F_BORDER) ++t.border_count;
    if (!(f & SMD_F_LOST)) {
      t.last_x = t.cx;
      t.last_y = t.cy;
    }
    const bool smooth = f == 0 || (f == SMD_F_SHARED && t.shared_count > s.shared_limit) ||
                        (f & SMD_F_BORDER);
    if (smooth && t.blob >= 0) {
      const SmdBlob& b = h->blobs->blob[t.blob];
      // Moves a tenth of the way to the blob's size: 10 with a blob of 20 becomes 11.
      t.shw = 0.9f * t.shw + 0.1f * b.hw;
      t.shh = 0.9f * t.shh + 0.1f * b.hh;
    }
    if (!(f & (SMD_F_LOST | SMD_F_OCCLUDED))) t.seen = 1;
    if (t.lost_count > s.loss_max || t.occluded_count > 50) {
      Deactivate(t);
    } else {
      if (f & SMD_F_LOST) {
        const int dx = t.last_x - t.cx, dy = t.last_y - t.cy;
        // drift is compared with a squared distance: 100 would allow 10 pixels.
        if (dx * dx + dy * dy > s.drift) Deactivate(t);
      }
      t.cx = static_cast<int16_t>(std::clamp<int>(t.cx, 0, h->width - 1));
      t.cy = static_cast<int16_t>(std::clamp<int>(t.cy, 0, h->height - 1));
    }
    PushHistory(t, k);
  }
}

void StraightPath(SmdHandle* h) {
  if (!h->settings->straight) return;
  for (int i = 0; i < kSmdMaxTargets; ++i) {
    SmdTrack& t = h->targets[i];
    if (!t.active) continue;
    const SmdTrackHistory& hs = t.hist;
    const int n = hs.count - 1;
    const int hw2 = t.hw * t.hw, hh2 = t.hh * t.hh;
    const int rx = hs.pt[0][0] - t.create_x, ry = hs.pt[0][1] - t.create_y;
    const int r = rx * rx + ry * ry;
    if (t.state == 1) {
      const int dx = hs.pt[0][0] - hs.pt[n][0], dy = hs.pt[0][1] - hs.pt[n][1];
      const int d = dx * dx + dy * dy;
      const bool c3 = t.cls == 3;
      const int m = c3 ? 15 : 7;
      // The squared distance must exceed three half sizes squared, capped at 225, which is 15
      // pixels.
      const int lim = std::min(9 * (c3 ? hw2 + hh2 : hw2), 225);
      const int tt = c3 ? d >> 4 : d >> 3;
      if (n >= m && d > 0 && d > lim && StraightError(hs, n) < static_cast<float>(tt)) {
        t.state = 3;
        if (n == 29) AdjustMap(h, SeedBox(t), -1);
      }
      if (n == 29) t.state = 2;
    }
    if (t.state != 2 || hs.count < 30) continue;
    // Since r is squared, class 3 must be more than three half widths from its creation point,
    // class 2 more than one and the others more than two.
    const int q = t.cls == 3 ? 9 * hw2 : (t.cls == 2 ? hw2 : 4 * hw2);
    if (StraightError(hs, 29) < static_cast<float>(r / 8) && r > q) {
      t.state = 3;
      AdjustMap(h, SeedBox(t), -1);
      continue;
    }
    if (hs.count == 200 && r < hw2) AdjustMap(h, TargetBox(h, t), 1);
    // A large sum means the target went back and forth past its chord ends. If it is also still
    // near its creation point, the map is raised there; class 3 is dropped.
    if (static_cast<float>(4 * (hw2 + hh2)) < OutsideChord(hs, n)) {
      if (r < hw2) AdjustMap(h, TargetBox(h, t), 1);
      if (t.cls == 3) Deactivate(t);
    }
  }
}

void MovingConfirmation(SmdHandle* h) {
  const int64_t sdiv = h->settings->speed_div;
  for (int i = 0; i < kSmdMaxTargets; ++i) {
    SmdTrack& t = h->targets[i];
    if (!t.active || t.moving) continue;
    const int half = t.hist.count / 2;
    int64_t sx1 = 0, sy1 = 0, sx2 = 0, sy2 = 0;
    for (int k = 0; k < half; ++k) {
      sx1 += t.hist.pt[k][0];
      sy1 += t.hist.pt[k][1];
      sx2 += t.hist.pt[half + k][0];
      sy2 += t.hist.pt[half + k][1];
    }
    const int64_t diff = std::max(std::abs(sx1 - sx2), std::abs(sy1 - sy2));
    // The sums are compared without dividing: diff / half is the distance between the mean
    // positions of the newer and older halves. With 15 points, half is 7; at 2 pixels a frame each
    // pair is 14 apart, so diff is 98, and a speed_div of 1 gives den = 7 and 98 > 56, adding 16.
    const int64_t den = sdiv * half;
    int add = 0;
    if (sdiv == 0 || diff > 8 * den)
      add = 16;
    else if (diff > 4 * den)
      add = 8;
    else if (diff > 2 * den)
      add = 4;
    else if (diff > den)
      add = 1;
    // One frame below the lowest step throws the whole score away. Passing 32 takes three frames
    // at 16 each, or 33 frames at 1 each.
    t.score = add ? static_cast<uint16_t>(t.score + add) : 0;
    if (t.score > 32) {
      t.moving = 1;
      t.score = 0;
    }
  }
}

}  // namespace

// Boxes that just touch do not overlap: half widths 5 and 5 need centres less than 10 apart.
bool SmdOverlap(int cx1, int cy1, int hw1, int hh1, int cx2, int cy2, int hw2, int hh2) {
  return std::abs(cy1 - cy2) < hh1 + hh2 && std::abs(cx1 - cx2) < hw1 + hw2;
}


void SmdTrackFrame(SmdHandle* h) {
  Prepare(h);
  Associate(h);
  Apply(h);
  SharedBlobs(h);
  Occlusion(h);
  BorderRule(h);
  LifeUpdate(h);
  StraightPath(h);
  MovingConfirmation(h);
  // Runs last, so slots dropped in this frame are already inactive, and a new target meets the
  // life pass only from the next frame on.
  SmdNewTargets(h);
}

// Chains and id_counter are left as they are.
void SmdTrackReset(SmdHandle* h) {
  for (int i = 0; i < kSmdMaxTargets; ++i) h->targets[i].active = 0;
  std::memset(h->tracker->map, 128, static_cast<size_t>(h->width) * h->height);
}
