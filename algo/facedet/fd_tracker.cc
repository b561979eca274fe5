/*
 * Follows faces from frame to frame. Detections near no active track are linked into chains, and a
 * chain that moves steadily along a nearly straight line becomes a track. A particle filter then
 * moves the active tracks, scoring candidate boxes with the detector's own cascade, and life rules
 * correct tracks from detections, drop weak ones and merge duplicates. All state sits in
 * FdTracker; FdTrackerInit comes first, and before FdTrackerStep the caller must have filled the
 * input list (state 1 = unclaimed detection) and the detector's integral image for the current
 * frame.
 */
#include "algo/facedet/fd_tracker.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Chance of each random choice in the prediction, largest relative size change, and largest shift
// as a fraction of the box size.
constexpr double kDrift = 0.5, kScaleSpread = 0.1, kPosSpread = 0.3;

// The head is the next slot to write and the tail the oldest entry. Equal indices mean empty, so
// the ring holds at most kFdRing - 1 points.
int RingCount(const FdTrack& t) { return (t.head - t.tail + kFdRing) % kFdRing; }
// A back of 0 is the newest point. Adding 2 x kFdRing keeps the remainder non-negative when the
// head has wrapped; the caller must stay below RingCount.
const float* RingAt(const FdTrack& t, int back) { return t.ring[(t.head - 1 - back + 2 * kFdRing) % kFdRing]; }

void RingPush(FdTrack* t, float x, float y) {
  t->ring[t->head][0] = x;
  t->ring[t->head][1] = y;
  t->head = uint8_t((t->head + 1) % kFdRing);
  if (t->head == t->tail) t->tail = uint8_t((t->tail + 1) % kFdRing);
}

bool SizeClose(const FdBox16& a, const FdBox16& b) {
  // With widths 50 and 79 the difference of 29 is under 0.6 x 50 = 30 and passes; 50 and 80 fail.
  return std::abs(a.w - b.w) < 0.6 * std::min(a.w, b.w) && std::abs(a.h - b.h) < 0.6 * std::min(a.h, b.h);
}

// --- chain finder ---

void ChainStep(FdTracker* t) {
  FdChainFinder& cf = t->chains;
  cf.make_track = 0;
  for (int c = 0; c < cf.count; ++c) {
    FdChain& ch = cf.chain[c];
    if (!ch.extended) continue;
    // The previous frame's addition enters the history only now, so during matching last[0] is
    // still the point from before this frame.
    for (int k = kFdChainLen - 1; k > 0; --k) ch.last[k] = ch.last[k - 1];
    ch.last[0] = ch.added;
    ch.n = std::min(ch.n, kFdChainLen);
    ch.extended = 0;
  }
  // Chains started or forked below are kept out of matching, or one detection could meet the copy
  // it has just caused.
  const int existing = cf.count;
  const FdTrackInput& in = t->input;
  for (int i = 0; i < in.count; ++i) {
    if (in.state[i] != 1) continue;
    const FdBox16& d = in.box[i];
    bool matched = false;
    for (int c = 0; c < existing; ++c) {
      FdChain& ch = cf.chain[c];
      if (ch.n < 1) continue;
      const FdBox16& p = ch.last[0];
      // The reach is 2.5 times the last box's size: a 40-pixel-wide face may have moved 100 pixels
      // sideways.
      if (std::abs(d.cx - p.cx) > (p.w * 5) >> 1 || std::abs(d.cy - p.cy) > (p.h * 5) >> 1) continue;
      matched = true;
      if (!ch.extended) {
        ch.n += 1;
        ch.added = d;
        ch.extended = 1;
      } else if (cf.count < kFdChains) {
        // A second detection in reach branches the chain. The copy already has the raised length
        // and the extended mark, so just its newest point has to change.
        FdChain& fork = cf.chain[cf.count++];
        fork = ch;
        fork.added = d;
      }
    }
    if (!matched && cf.count < kFdChains) {
      FdChain& ch = cf.chain[cf.count++];
      ch = {};
      ch.n = 1;
      ch.first = d;
      ch.added = d;
      ch.extended = 1;
    }
  }
  // Choose the straightest qualifying chain.
  const double D = t->vars->min_displacement;
  int best = -1;
  double best_err = 0;
  for (int c = 0; c < cf.count; ++c) {
    FdChain& ch = cf.chain[c];
    if (!ch.extended || ch.n < kFdChainLen) continue;
    // The length can be kFdChainLen + 1 until the next frame clamps it, hence the extra element.
    // Points run newest first, which flips the slope's sign, but the tests below use its
    // magnitude.
    FdBox16 pts[kFdChainLen + 1];
    pts[0] = ch.added;
    for (int k = 1; k < ch.n; ++k) pts[k] = ch.last[k - 1];
    double bx = 0, by = 0;
    const double err = FdChainFit(pts, ch.n, &bx, &by);
    const double dx = ch.added.cx - ch.first.cx, dy = ch.added.cy - ch.first.cy;
    // The mean squared error must stay below (width / 100) squared, 23.04 for a width of 480, and
    // above 0.01, which also rejects a perfectly still or perfectly straight chain.
    if (!(err > 0.01 && err < double(cf.width) * cf.width * 0.0001)) continue;
    if (!(std::fabs(bx) < 0.1 * cf.width && std::fabs(by) < 0.1 * cf.height)) continue;
    if (!(std::fabs(bx) > 0.1 || std::fabs(by) > 0.1)) continue;
    if (!(dx * dx + dy * dy > D * D)) continue;
    if (best < 0 || err < best_err) {
      best = c;
      best_err = err;
    }
  }
  if (best >= 0) {
    FdChain& ch = cf.chain[best];
    cf.chosen_n = ch.n;
    cf.chosen[ch.n - 1] = ch.added;
    // Reverses the history to oldest first, the order in which NewTrack pushes it into the ring.
    for (int k = 1; k < ch.n; ++k) cf.chosen[ch.n - 1 - k] = ch.last[k - 1];
    cf.make_track = 1;
    // Makes the clean-up below remove the chain at once, so it cannot start a second track in the
    // next frame.
    ch.idle = 3;
    ch.extended = 0;
  }
  for (int c = 0; c < cf.count;) {
    FdChain& ch = cf.chain[c];
    if (ch.extended) {
      ch.idle = 0;
    } else if (ch.idle < 3) {
      ++ch.idle;
    }
    if (!ch.extended && ch.idle >= 3) {
      // The last chain fills the gap and the index stays put, so the moved chain is examined too.
      ch = cf.chain[--cf.count];
      continue;
    }
    ++c;
  }
}

void NewTrack(FdTracker* t) {
  FdChainFinder& cf = t->chains;
  if (!cf.make_track) return;
  for (FdTrack& tr : t->track) {
    if (tr.active) continue;
    std::memset(&tr, 0, sizeof(tr));
    // Ring positions are fractions of the picture while boxes are in pixels. If no slot is free,
    // the chosen chain is simply lost, since ChainStep has already removed it.
    for (int k = 0; k < cf.chosen_n; ++k) {
      RingPush(&tr, float(cf.chosen[k].cx) / float(t->width), float(cf.chosen[k].cy) / float(t->height));
    }
    tr.box = cf.chosen[cf.chosen_n - 1];
    for (FdParticle& p : tr.p) p = {tr.box, 0, 0, 1.0f};
    tr.id = t->next_id++;
    tr.active = 1;
    return;
  }
}

// --- particle filter ---

// Prepares the tracker's cascade array for a box size when it changed.
const LbpPrepared& Prepare(FdTracker* t, int w, int h) {
  LbpCascade& c = t->det->primary;
  if (w != t->prepared_w || h != t->prepared_h || c.prep[1].scale16 == 0) {
    // The mean side sets the scale: 48 x 60 with a 24-wide window gives 54 / 24 = 2.25. A call
    // with another size overwrites the one slot the returned reference points at.
    const double s = std::max(1.0, (w + h) / 2.0 / c.win_w);
    LbpPrepare(&c, 1, s, t->det->integral, t->width + 1);
    t->prepared_w = w;
    t->prepared_h = h;
  }
  return c.prep[1];
}

// Moves the box to the best window within 2r pixels; returns the score.
double LocalSearch(FdTracker* t, const LbpPrepared& p, FdBox16* box, int r) {
  const int n = t->det->primary.n;
  const int top = box->cy - box->h / 2, left = box->cx - box->w / 2;
  const int m = (box->w + box->h) / 2;
  int best = -1, bx = left, by = top;
  // Offsets go in steps of 2, so r = 1 tries up to 3 x 3 windows and r = 3 up to 7 x 7. Ties keep
  // the first window, and passing every stage ends the search.
  for (int y = std::max(0, top - 2 * r); y <= std::min(top + 2 * r, t->height - m) && best < n; y += 2) {
    for (int x = std::max(0, left - 2 * r); x <= std::min(left + 2 * r, t->width - m); x += 2) {
      if (!LbpFits(p, x, y, t->width, t->height)) continue;
      const int passed = LbpStagesPassed(p, y * (t->width + 1) + x, n);
      if (passed > best) {
        best = passed;
        bx = x;
        by = y;
        if (passed == n) break;
      }
    }
  }
  // No window fitted, so the box stays where it is. The tiny floor keeps weights positive.
  if (best < 0) return 1e-6;
  box->cx = int16_t(bx + box->w / 2);
  box->cy = int16_t(by + box->h / 2);
  return std::max(1e-6, double(best) / n);
}

double Motion(const FdTracker* t, const FdTrack& tr, const FdParticle& p) {
  const double vx = tr.vel[0], vy = tr.vel[1];
  double dx = 0, dy = 0;
  if (RingCount(tr) > 0) {
    dx = double(p.box.cx) / t->width - RingAt(tr, 0)[0];
    dy = double(p.box.cy) / t->height - RingAt(tr, 0)[1];
  }
  // The score is the cosine between the track's velocity and the particle's offset from the newest
  // ring point, so sideways or backward moves get the floor. Very short moves have no reliable
  // direction and score 1.
  const double nv = std::hypot(vx, vy), nd = std::hypot(dx, dy);
  if (!(nv > 0) || !(nd > 0)) return 1e-6;
  if (nv < 0.00285 || nd < 0.00285) return 1.0;
  return std::max(1e-6, (vx * dx + vy * dy) / (nv * nd));
}

void Filter(FdTracker* t, FdTrack& tr) {
  // Resample.
  std::stable_sort(tr.p, tr.p + kFdParticles, [](const FdParticle& a, const FdParticle& b) { return a.weight > b.weight; });
  double sum = 0;
  for (const FdParticle& p : tr.p) sum += p.weight;
  int filled = 0;
  for (int k = 0; k < kFdParticles && filled < kFdParticles; ++k) {
    const double w = sum > 0 ? tr.p[k].weight / sum : 0;
    // Copies follow the weight share, rounded: a share of 2.6 / kFdParticles gives 3, one of 0.4 /
    // kFdParticles none. Rounding can leave slots over, which the heaviest particle fills.
    const int copies = int(w * kFdParticles + 0.5);
    for (int c = 0; c < copies && filled < kFdParticles; ++c) {
      tr.rs[filled] = tr.p[k];
      tr.rs[filled++].weight = 1.0f;
    }
  }
  while (filled < kFdParticles) {
    tr.rs[filled] = tr.p[0];
    tr.rs[filled++].weight = 1.0f;
  }
  // Track velocity.
  const int entries = RingCount(tr);
  // Averages over at most five steps; four entries give three steps, and fewer than two leave the
  // velocity at zero.
  const int k = entries < 2 ? 0 : std::min(entries - 1, 5);
  tr.vel[0] = tr.vel[1] = 0;
  if (k > 0) {
    tr.vel[0] = (RingAt(tr, 0)[0] - RingAt(tr, k)[0]) / float(k);
    tr.vel[1] = (RingAt(tr, 0)[1] - RingAt(tr, k)[1]) / float(k);
  }
  const float vx = tr.vel[0] * float(t->width), vy = tr.vel[1] * float(t->height);
  // Size candidates.
  const double r1 = FdRandomUniform(&t->rng), r2 = FdRandomUniform(&t->rng);
  const float grow = float(1.0 + kScaleSpread * r1), shrink = float(1.0 - kScaleSpread * r2);
  // The inner max keeps the upper bound from falling below 24, because std::clamp requires ordered
  // bounds.
  auto clampw = [t](int v) { return int16_t(std::clamp(v, 24, std::max(24, int(t->det->max_w)))); };
  auto clamph = [t](int v) { return int16_t(std::clamp(v, 24, std::max(24, int(t->det->max_h)))); };
  // The low two random bits pick width and height together: half the draws keep the size, a
  // quarter grow and a quarter shrink.
  const int16_t cw[4] = {tr.box.w, clampw(int(grow * tr.box.w)), clampw(int(shrink * tr.box.w)), tr.box.w};
  const int16_t ch[4] = {tr.box.h, clamph(int(grow * tr.box.h)), clamph(int(shrink * tr.box.h)), tr.box.h};
  // Predict.
  for (int i = 0; i < kFdParticles; ++i) {
    // All five draws are made whether used or not, so every particle consumes the same amount of
    // the random sequence.
    const double a = FdRandomUniform(&t->rng), b = FdRandomUniform(&t->rng);
    const uint32_t u = FdRandomNext(&t->rng);
    const double c = FdRandomUniform(&t->rng), e = FdRandomUniform(&t->rng);
    FdParticle p = tr.rs[i];
    if (c < kDrift) p.box = tr.box;
    // Uses the velocity stored in the previous step; the new one is stored further down for the
    // next frame.
    if (e < kDrift) {
      p.box.cx = int16_t(int(p.box.cx + p.vx + 0.5f));
      p.box.cy = int16_t(int(p.box.cy + p.vy + 0.5f));
    }
    p.box.cx = int16_t(p.box.cx + int((2 * a - 1) * kPosSpread * tr.box.w + 0.5));
    p.box.cy = int16_t(p.box.cy + int((2 * b - 1) * kPosSpread * tr.box.h + 0.5));
    p.vx = vx;
    p.vy = vy;
    p.box.w = cw[u & 3];
    p.box.h = ch[u & 3];
    tr.p[i] = p;
  }
  // Equal widths adjacent, so the cascade is prepared once per size.
  std::stable_sort(tr.p, tr.p + kFdParticles, [](const FdParticle& x, const FdParticle& y) { return x.box.w < y.box.w; });
  // Weigh.
  float top = 0;
  for (FdParticle& p : tr.p) {
    const LbpPrepared& prep = Prepare(t, p.box.w, p.box.h);
    // The search moves a copy, so a nearby good window raises the particle's weight without
    // shifting its box.
    FdBox16 probe = p.box;
    const double app = LocalSearch(t, prep, &probe, 1);
    p.weight = float(p.weight * (0.1 * Motion(t, tr, p) + 0.9 * app));
    top = std::max(top, p.weight);
  }
  // Estimate.
  const double thr = top / 1.2;
  double sw = 0, sx = 0, sy = 0, sww = 0, shh = 0;
  for (const FdParticle& p : tr.p) {
    if (!(p.weight > thr)) continue;
    sw += p.weight;
    sx += p.weight * p.box.cx;
    sy += p.weight * p.box.cy;
    sww += p.weight * p.box.w;
    shh += p.weight * p.box.h;
  }
  if (sw > 0) tr.box = {int16_t(sx / sw + 0.5), int16_t(sy / sw + 0.5), int16_t(sww / sw + 0.5), int16_t(shh / sw + 0.5)};
  const LbpPrepared& prep = Prepare(t, tr.box.w, tr.box.h);
  // Here the search moves the track's own box, by up to 6 pixels each way, and its score becomes
  // the track's weight.
  tr.weight = float(LocalSearch(t, prep, &tr.box, 3));
}

// --- life rules ---

bool OutsideMask(const FdTracker* t, const FdBox16& b) {
  // Must precede the mask lookup, which would otherwise index outside the picture.
  if (b.cx < 0 || b.cy < 0 || b.cx >= t->width || b.cy >= t->height) return true;
  return t->det->mask[size_t(b.cy) * size_t(t->width) + size_t(b.cx)] == 0;
}

void Life(FdTracker* t) {
  const FdTrackInput& in = t->input;
  for (FdTrack& tr : t->track) {
    if (!tr.active) continue;
    tr.low_run = tr.weight < 0.4f ? uint8_t(tr.low_run + 1) : 0;
    if (OutsideMask(t, tr.box)) tr.outside = uint8_t(tr.outside + 1);
    int best = -1;
    double best_ov = 0.2;
    for (int i = 0; i < in.count; ++i) {
      // Claimed detections (state 2) count as well, since they are the ones lying near a track.
      if (in.state[i] != 1 && in.state[i] != 2) continue;
      const double ov = FdOverlap(tr.box, in.box[i]);
      if (ov > best_ov && SizeClose(tr.box, in.box[i])) {
        best = i;
        best_ov = ov;
      }
    }
    tr.unmatched = (best < 0 && tr.weight <= 0.9f) ? uint8_t(tr.unmatched + 1) : 0;
    // The track ends on the 21st low frame in a row, the 6th outside the mask or the 11th in a row
    // without support.
    if (tr.low_run > 20 || tr.outside > 5 || tr.unmatched > 10) {
      std::memset(&tr, 0, sizeof(tr));
      continue;
    }
    // Stands in for a neighbour count when no detection matches: a weight of 0.8 gives int(3.7) =
    // 3.
    tr.neighbours = int(tr.weight * 4 + 0.5f);
    if (best >= 0) {
      tr.box = in.box[best];
      tr.neighbours = in.neighbours[best];
      tr.weight = 1.0f;
    }
    RingPush(&tr, float(tr.box.cx) / float(t->width), float(tr.box.cy) / float(t->height));
  }
}

bool Similar(const FdBox16& a, const FdBox16& b) {
  // Two 40 x 40 boxes match when all four edges lie within 80 x 0.1 = 8 pixels.
  const double e = (std::min(a.w, b.w) + std::min(a.h, b.h)) * 0.2 * 0.5;
  const int ax = a.cx - a.w / 2, ay = a.cy - a.h / 2, bx = b.cx - b.w / 2, by = b.cy - b.h / 2;
  return std::abs(ax - bx) <= e && std::abs(ay - by) <= e && std::abs(ax + a.w - bx - b.w) <= e &&
         std::abs(ay + a.h - by - b.h) <= e;
}

void MergeDuplicates(FdTracker* t) {
  for (int i = 0; i < kFdTracks; ++i) {
    FdTrack& a = t->track[i];
    for (int j = i + 1; j < kFdTracks && a.active; ++j) {
      FdTrack& b = t->track[j];
      if (!b.active || !Similar(a.box, b.box)) continue;
      std::memset(&b, 0, sizeof(b));
      // The earlier slot keeps its box and history but takes a new id, so neither old id
      // continues.
      a.id = t->next_id++;
      a.low_run = a.outside = a.unmatched = a.spare0 = a.spare1 = 0;
    }
  }
}

}  // namespace

double FdChainFit(const FdBox16* pts, int n, double* bx, double* by) {
  // Closed-form least-squares line over t = 0 to n - 1, returning the mean squared distance. It
  // needs n of at least 2, as the divisor is zero for 1. Centres 0, 2, 4 give sums 6 and 10 and
  // the slope 6 x (-12 + 20) / 24 = 2.
  double sx = 0, stx = 0, sy = 0, sty = 0;
  for (int t = 0; t < n; ++t) {
    sx += pts[t].cx;
    stx += double(t) * pts[t].cx;
    sy += pts[t].cy;
    sty += double(t) * pts[t].cy;
  }
  const double nn = n;
  *bx = 6 * (sx * (1 - nn) + 2 * stx) / (nn * (nn * nn - 1));
  *by = 6 * (sy * (1 - nn) + 2 * sty) / (nn * (nn * nn - 1));
  const double ax = -2 * (sx * (1 - 2 * nn) + 3 * stx) / (nn * nn + nn);
  const double ay = -2 * (sy * (1 - 2 * nn) + 3 * sty) / (nn * nn + nn);
  double err = 0;
  for (int t = 0; t < n; ++t) {
    const double ex = ax + *bx * t - pts[t].cx, ey = ay + *by * t - pts[t].cy;
    err += ex * ex + ey * ey;
  }
  return err / nn;
}

double FdOverlap(const FdBox16& a, const FdBox16& b) {
  const int ax0 = a.cx - a.w / 2, ay0 = a.cy - a.h / 2, bx0 = b.cx - b.w / 2, by0 = b.cy - b.h / 2;
  const int iw = std::min(ax0 + a.w, bx0 + b.w) - std::max(ax0, bx0);
  const int ih = std::min(ay0 + a.h, by0 + b.h) - std::max(ay0, by0);
  if (iw <= 0 || ih <= 0) return 0;
  // Divides by mean width times mean height, not by the union: two 10 x 10 boxes shifted by 5 give
  // 50 / 100 = 0.5.
  return double(iw) * ih / ((a.w + b.w) / 2.0 * ((a.h + b.h) / 2.0));
}

void FdTrackerInit(FdTracker* t, int width, int height, FdDetector* det, const FdParamVars* vars) {
  std::memset(t, 0, sizeof(*t));
  // A fixed seed makes runs over the same input repeatable; it has to follow the clearing, which
  // would wipe it.
  FdRandomSeed(&t->rng, 0);
  t->width = width;
  t->height = height;
  t->next_id = 1;
  t->det = det;
  t->vars = vars;
  t->chains.width = width;
  t->chains.height = height;
}

void FdTrackerStep(FdTracker* t, const uint8_t*) {
  FdTrackInput& in = t->input;
  t->prepared_w = t->prepared_h = 0;  // the integral image is new this frame
  // Mark detections that belong to an active track.
  for (int i = 0; i < in.count; ++i) {
    if (in.state[i] != 1) continue;
    for (const FdTrack& tr : t->track) {
      if (!tr.active) continue;
      const int hw = std::max(tr.box.w, in.box[i].w) / 2, hh = std::max(tr.box.h, in.box[i].h) / 2;
      if (std::abs(in.box[i].cx - tr.box.cx) < hw && std::abs(in.box[i].cy - tr.box.cy) < hh) {
        // Keeps the detection out of ChainStep, where a face already tracked would otherwise grow
        // a second track.
        in.state[i] = 2;
        break;
      }
    }
  }
  // NewTrack reads the choice ChainStep has just made, and a new track is filtered in the same
  // frame. Life needs the weights from Filter, and merging comes last because two tracks may have
  // snapped to one detection.
  ChainStep(t);
  NewTrack(t);
  for (FdTrack& tr : t->track) {
    if (tr.active) Filter(t, tr);
  }
  Life(t);
  MergeDuplicates(t);
}
