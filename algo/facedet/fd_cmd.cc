// ZEVFD_ProcessCmd: detection on a caller's picture (0x4001), brightness figures of the
// current frame (0x4002) and nine facial landmarks of one face (0x4003).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdio>

#include "algo/facedet/fd_handle.h"
#include "algo/facedet/zevfd.h"

namespace {

// Bounds both sides of a caller's picture, so a request beyond it is refused before anything is
// written to the caller's integral buffer.
constexpr uint32_t kCmdMaxSide = 4096;

// An integral image has one more row and one more column than the picture, at 4 bytes a cell. For
// 352 x 288 that is 353 x 289 x 4 = 408068 bytes. The 64-bit product keeps a huge width or height
// from wrapping into a small size.
bool IntegralShort(uint32_t w, uint32_t h, uint32_t bytes) {
  return uint64_t(bytes) < (uint64_t(w) + 1) * (uint64_t(h) + 1) * 4;
}

// 0x4001 into `out` (only face count and faces are written).
LibResult Detect(FdHandle* hd, const FdCmdDetectIn& in, FdResult* out) {
  if (in.integral == nullptr || in.data == nullptr) return kFdErrNull;
  if (in.width > kCmdMaxSide || in.height > kCmdMaxSide || IntegralShort(in.width, in.height, in.integral_size)) {
    return kFdErrLength;
  }
  const int w = int(in.width), h = int(in.height);
  FdDetector* d = hd->det;
  LibResult rc = FdCheckRules(&in.rules, w, h, d->win_w, d->win_h);
  if (rc != kFdOk) return rc;
  int32_t minn = 0;
  // The caller's sensitivity is turned into the minimum group size through the handle's own
  // parameter table. Like the rule check above, this fails before the integral buffer is touched.
  rc = FdParamLookup(&hd->params, FD_PARAM_MIN_NEIGHBOURS, int32_t(in.sensitivity), &minn);
  if (rc != kFdOk) return rc;
  const IvsRule* rule = nullptr;
  // The first enabled rule alone limits the search. With none enabled, `rule` stays null and the
  // whole picture is scanned.
  for (const IvsRule& r : in.rules.rule) {
    if (r.enable == 1) {
      rule = &r;
      break;
    }
  }
  // Right and bottom are inclusive, hence the minus one.
  int left = 0, right = w - 1, top = 0, bottom = h - 1;
  if (rule != nullptr) {
    FdPolygon poly;
    float v[kFdMaxVertices][2];
    FdRuleVertices(*rule, v);
    FdToPixels(v, int(rule->vertex_num), w, h, &poly);
    // The polygon is reduced to its bounding box in pixels, starting from its first vertex and
    // widened by the others.
    left = right = poly.pt[0].x;
    top = bottom = poly.pt[0].y;
    for (int k = 1; k < poly.n; ++k) {
      left = std::min<int>(left, poly.pt[k].x);
      right = std::max<int>(right, poly.pt[k].x);
      top = std::min<int>(top, poly.pt[k].y);
      bottom = std::max<int>(bottom, poly.pt[k].y);
    }
  }
  int32_t min_w, min_h, max_w, max_h;
  FdRuleRange(rule, w, h, d->win_w, d->win_h, &min_w, &min_h, &max_w, &max_h);
  // Fills the caller's buffer. This has to come before FdScan and LbpFaceScore, which both work
  // from that integral.
  LbpIntegral(in.data, w, h, in.integral);
  int32_t hits = 0;
  FdScanSpec sp{&d->primary, in.integral, w, h, left, right, top, bottom, min_w, min_h, max_w, max_h,
                1.1, 2.0, nullptr, nullptr, nullptr, d->cmd_hits, &hits, nullptr, nullptr};
  FdScan(sp);
  // FdGroup keeps groups with strictly more than `minn` members, so with minn = 3 a group of three
  // hits is lost and one of four becomes a face.
  const int nf = FdGroup(d->cmd_hits, std::min(hits, kFdMaxHits), 0.2, minn, d->work, d->cmd_faces);
  const LbpPlane plane{in.data, in.integral, w, h};
  FdFace faces[kFdMaxFaces] = {};
  const int n = std::min(nf, kFdMaxFaces);
  for (int i = 0; i < n; ++i) {
    const FdGroupFace& g = d->cmd_faces[i];
    FdFace& f = faces[i];
    // The id is just the index within this call's groups. Removing overlaps below can leave gaps
    // in the ids.
    f.id = uint32_t(i);
    f.x = float(g.x) / float(w);
    f.y = float(g.y) / float(h);
    f.w = float(g.w) / float(w);
    f.h = float(g.h) / float(h);
    int percent = 0;
    const float score = float(LbpFaceScore(&d->check, plane, g.x, g.y, g.w, g.h, g.n, hd->vars.sharpness, &percent));
    f.confidence = uint8_t(std::clamp(percent, 0, 100));
    // `score` in the record is an integer field that carries the float's bit pattern, so the bits
    // are copied rather than the value converted.
    std::memcpy(&f.score, &score, 4);
  }
  // Two faces count as the same one when their centres are closer than half the larger width and
  // half the larger height. For widths 0.2 and 0.1 the horizontal limit is 0.1. The less confident
  // one goes, and on a tie the later one. A face already marked still takes part in later
  // comparisons.
  bool drop[kFdMaxFaces] = {};
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j < n; ++j) {
      const FdFace &a = faces[i], &b = faces[j];
      if (std::fabs((a.x + a.w / 2) - (b.x + b.w / 2)) < 0.5f * std::max(a.w, b.w) &&
          std::fabs((a.y + a.h / 2) - (b.y + b.h / 2)) < 0.5f * std::max(a.h, b.h)) {
        drop[a.confidence < b.confidence ? i : j] = true;
      }
    }
  }
  int kept = 0;
  for (int i = 0; i < n; ++i) {
    // Slots of `out` past the last kept face are not written, so the callers pass in a zeroed
    // result.
    if (!drop[i]) out->face[kept++] = faces[i];
  }
  out->face_count = uint8_t(kept);
  return kept == 0 ? kFdErrNoFace : kFdOk;
}

// Mean grey of [x0, x1) x [y0, y1) clamped to the plane, truncated; 0 without area.
int64_t ClampedSum(const LbpPlane& p, int x0, int y0, int x1, int y1, int64_t* area) {
  // Returns the raw sum and leaves the division to the caller, which lets Brightness pool several
  // faces weighted by their area.
  x0 = std::clamp(x0, 0, p.width);
  x1 = std::clamp(x1, 0, p.width);
  y0 = std::clamp(y0, 0, p.height);
  y1 = std::clamp(y1, 0, p.height);
  if (x1 <= x0 || y1 <= y0) {
    *area = 0;
    return 0;
  }
  *area = int64_t(x1 - x0) * (y1 - y0);
  return LbpBoxSum(p, x0, y0, x1, y1);
}

// The boxes come from the caller's result, but the grey values come from the integral image held
// by the instance's detector.
LibResult Brightness(FdHandle* hd, const FdResult* res, FdCmdBrightnessOut* out) {
  if (res == nullptr) return kFdErrNull;
  const FdDetector* d = hd->det;
  const LbpPlane p{nullptr, d->integral, d->width, d->height};
  int64_t sum = 0, area = 0;
  const int n = std::min<int>(res->face_count + res->appended_count, kFdMaxFaces);
  for (int i = 0; i < n; ++i) {
    const FdFace& f = res->face[i];
    if (f.score == kFdNoScore || f.confidence <= 2) continue;
    // Boxes reaching outside the picture are clamped to it before summing.
    int64_t a = 0;
    // The clamp comes before the conversion because turning a float that does not fit into an int
    // is undefined. The range -1 to 2 still lets a box reach outside, and ClampedSum then cuts it.
    const auto px = [&](float v) { return int(std::clamp(v, -1.0f, 2.0f) * float(d->width)); };
    const auto py = [&](float v) { return int(std::clamp(v, -1.0f, 2.0f) * float(d->height)); };
    // Sums the middle 80% of the box's width and its lower 80% of height. A box at x = 0 with w =
    // 0.25 on 512 pixels gives columns 12 to 115, the end excluded.
    sum += ClampedSum(p, px(f.x + 0.1f * f.w), py(f.y + 0.2f * f.h), px(f.x + 0.9f * f.w), py(f.y + f.h), &a);
    area += a;
  }
  std::memset(out, 0, sizeof(*out));
  out->one = 1;
  // Appended faces are summed above but do not set this flag.
  out->has_faces = res->face_count > 0 ? 1 : 0;
  out->brightness_ref = uint8_t(hd->vars.brightness_ref);
  out->face_mean = area > 0 ? uint8_t(sum / area) : 0;
  int64_t sarea = 0;
  // The search area's right and bottom are inclusive while ClampedSum takes exclusive ends, hence
  // the + 1.
  const int64_t ssum = ClampedSum(p, d->left, d->top, d->right + 1, d->bottom + 1, &sarea);
  out->search_mean = sarea > 0 ? uint8_t(ssum / sarea) : 0;
  out->thirty = 30;
  return kFdOk;
}

// Bilinear resample of the r x r square at (left, top) to the 80 x 80 patch.
void Patch(const uint8_t* pix, int w, int h, int left, int top, int r, uint8_t* patch) {
  const double step = double(r) / kFdPatch;
  for (int y = 0; y < kFdPatch; ++y) {
    for (int x = 0; x < kFdPatch; ++x) {
      const double sx = left + x * step, sy = top + y * step;
      // Samples that fall outside the picture stay 0, so a patch hanging over the border gets a
      // black margin.
      uint8_t v = 0;
      if (sx >= 0 && sy >= 0 && sx <= w - 1 && sy <= h - 1) {
        const int x0 = int(sx), y0 = int(sy);
        // On the last column or row the neighbour is the pixel itself, which keeps the read inside
        // the plane.
        const int x1 = std::min(x0 + 1, w - 1), y1 = std::min(y0 + 1, h - 1);
        const double ax = sx - x0, ay = sy - y0;
        auto at = [pix, w](int xx, int yy) { return double(pix[size_t(yy) * size_t(w) + size_t(xx)]); };
        const double val = (1 - ay) * ((1 - ax) * at(x0, y0) + ax * at(x1, y0)) + ay * ((1 - ax) * at(x0, y1) + ax * at(x1, y1));
        v = uint8_t(std::clamp(std::lround(val), 0L, 255L));
      }
      patch[y * kFdPatch + x] = v;
    }
  }
}

LibResult Landmarks(FdHandle* hd, const FdCmdLandmarksIn& in, FdCmdLandmarksOut* out) {
  // Cleared before any check, so every error return leaves a count of zero.
  std::memset(out, 0, sizeof(*out));
  if (in.integral == nullptr || in.data == nullptr || in.face == nullptr) return kFdErrNull;
  if (in.width > kCmdMaxSide || in.height > kCmdMaxSide || IntegralShort(in.width, in.height, in.integral_size)) {
    return kFdErrLength;
  }
  const FdFace& b = *in.face;
  // Written as a negated "all hold" test so that a NaN coordinate, which fails every comparison,
  // is refused too.
  if (!(b.x >= 0 && b.y >= 0 && b.w >= 1e-6f && b.h >= 1e-6f && b.x + b.w <= 1 && b.y + b.h <= 1)) return kFdErrFaceBox;
  const double W = in.width, H = in.height;
  // Find the face again inside the box grown by 0.75 of its size on each side.
  FdCmdDetectIn req{};
  req.width = in.width;
  req.height = in.height;
  req.sensitivity = 4;
  req.data = in.data;
  req.integral = in.integral;
  req.integral_size = in.integral_size;
  req.rules.count = 1;
  IvsRule& r = req.rules.rule[0];
  r.ID = 1;
  r.enable = 1;
  r.rule_type = 1;
  r.size_filter = 1;
  // For x = 0.4 and w = 0.2 the search runs from 0.25 to 0.75.
  const float x0 = std::max(0.0f, b.x - 0.75f * b.w), y0 = std::max(0.0f, b.y - 0.75f * b.h);
  const float x1 = std::min(1.0f, b.x + 1.75f * b.w), y1 = std::min(1.0f, b.y + 1.75f * b.h);
  r.vertex_num = 4;
  r.vertex[0] = {x0, y0};
  r.vertex[1] = {x1, y0};
  r.vertex[2] = {x1, y1};
  r.vertex[3] = {x0, y1};
  // The smallest face searched for is half the given box but at least 24 pixels. The largest is
  // that minimum plus the box size, so normally 1.5 times the box.
  r.min_box.width = std::max(b.w / 2, float(24.0 / W));
  r.min_box.height = std::max(b.h / 2, float(24.0 / H));
  r.max_box.width = std::min(1.0f, r.min_box.width + b.w);
  r.max_box.height = std::min(1.0f, r.min_box.height + b.h);
  FdResult found{};
  // Whatever stops Detect is reported as a bad face box. Detect also rebuilds the caller's
  // integral on the way.
  if (Detect(hd, req, &found) != kFdOk) return kFdErrFaceBox;
  int best = -1;
  double best_area = 0;
  for (int i = 0; i < found.face_count; ++i) {
    const FdFace& f = found.face[i];
    // Picks the found face sharing the largest area with the given box. Faces that merely touch it
    // have no area and are passed over.
    const double iw = std::min(f.x + f.w, b.x + b.w) - std::max(f.x, b.x);
    const double ih = std::min(f.y + f.h, b.y + b.h) - std::max(f.y, b.y);
    if (iw > 0 && ih > 0 && iw * ih > best_area) {
      best_area = iw * ih;
      best = i;
    }
  }
  if (best < 0) return kFdErrFaceBox;
  const FdFace& f = found.face[best];
  // `span` is 10/21 of the face width, centred on the face, and is made to cover 0.32 of the patch
  // starting 0.34 in. With f.w = 0.21 and W = 1000, span is 0.1 and the side about 312 pixels.
  const double c = f.x + f.w / 2.0, m = c - f.w * 5.0 / 21.0, span = f.w * 10.0 / 21.0;
  const int side = int(span / 0.32 * W);
  // A box too small for a patch side of one pixel gives no landmarks.
  if (side <= 0) return kFdErrFaceBox;
  const int left = int(m * W - span * 0.34 / 0.32 * W);
  // The vertical offset also uses the width-based span, because the patch is square in pixels.
  const int top = int((f.y + f.h / 2.0 - f.h * 5.0 / 21.0) * H - span * 0.34 / 0.32 * W);
  Patch(in.data, int(in.width), int(in.height), left, top, side, hd->patch);
  int32_t pos[kFdParts][2];
  out->score = FdPartModelRun(hd->part_model, hd->patch, pos);
  for (int k = 0; k < kFdParts; ++k) {
    // Maps a patch cell back to the picture. With side 160 and left 100, cell 40 lands on pixel
    // 180. Points may fall outside 0 to 1 when the patch hangs over the border.
    out->point[k][0] = float((double(pos[k][0]) * side / kFdPatch + left) / W);
    out->point[k][1] = float((double(pos[k][1]) * side / kFdPatch + top) / H);
  }
  out->count = kFdParts;
  return kFdOk;
}

}  // namespace

LibResult ZEVFD_ProcessCmd(FdHandle* hd, uint32_t request, const void* input, int32_t input_length, void* output,
                           int32_t output_length) {
  if (hd == nullptr || input == nullptr || output == nullptr) return kFdErrNull;
  switch (request) {
    case FD_CMD_DETECT: {
      if (input_length != int32_t(sizeof(FdCmdDetectIn)) || output_length != kFdCmdDetectOut) return kFdErrLength;
      FdCmdDetectIn in;
      // The input is an untyped pointer that may be unaligned, so it is copied into a proper
      // record first.
      std::memcpy(&in, input, sizeof(in));
      FdResult res{};
      const LibResult rc = Detect(hd, in, &res);
      // Copied even when Detect fails, so the caller gets zeroed fields instead of stale ones.
      std::memcpy(output, &res, kFdCmdDetectOut);
      return rc;
    }
    case FD_CMD_BRIGHTNESS: {
      if (input_length != int32_t(sizeof(const FdResult*)) || output_length != int32_t(sizeof(FdCmdBrightnessOut))) {
        return kFdErrLength;
      }
      const FdResult* res = nullptr;
      // The input holds a pointer to a result, not the result itself, which is why its required
      // length is that of a pointer.
      std::memcpy(&res, input, sizeof(res));
      return Brightness(hd, res, static_cast<FdCmdBrightnessOut*>(output));
    }
    case FD_CMD_LANDMARKS: {
      if (input_length != int32_t(sizeof(FdCmdLandmarksIn)) || output_length != int32_t(sizeof(FdCmdLandmarksOut))) {
        return kFdErrLength;
      }
      FdCmdLandmarksIn in;
      std::memcpy(&in, input, sizeof(in));
      return Landmarks(hd, in, static_cast<FdCmdLandmarksOut*>(output));
    }
    default:
      return kFdErrValue;
  }
}
