// Index streams ("XDNI" head, "TGIN" blocks) through the rule engine's pixel masks.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "algo/search/search_geometry.h"
#include "algo/search/search_handle.h"
#include "algo/search/search_matcher.h"
#include "core/wire/le.h"

namespace {

constexpr int kMaxHits = 40;
constexpr int kKeepPoints = 25;
constexpr int kJoinPoints = 50;

bool InUnit(const IvsPoint& v) { return v.x >= 0.0f && v.x <= 1.0f && v.y >= 0.0f && v.y <= 1.0f; }

ivs::Pt ToPixel(const IvsPoint& v) {
  // A coordinate of 1.0 becomes 176 or 144, one past the last mask cell, so code that indexes the
  // mask has to clamp.
  return {static_cast<int32_t>(v.x * kIvsMaskW), static_cast<int32_t>(v.y * kIvsMaskH)};
}

bool Simple(const ivs::Pt* p, int n) {
  for (int i = 0; i < n; ++i)
    for (int j = i + 1; j < n; ++j) {
      // Neighbouring edges share a vertex and would always meet, so they are skipped, as is the
      // pair of first and last edge.
      if (j == i + 1 || (i == 0 && j == n - 1)) continue;
      if (ivs::SegmentsMeet(p[i], p[(i + 1) % n], p[j], p[(j + 1) % n])) return false;
    }
  return true;
}

uint32_t CheckShape(const IvsRule& r) {
  const int n = r.vertex_num;
  if (n < 3) {
    // Two vertices make a line and three or more a polygon; rule_type 1 is refused for the first
    // and 0 for the second.
    if (r.rule_type == 1 || n != 2) return kIvsErrRuleShape;
    if (!InUnit(r.vertex[0]) || !InUnit(r.vertex[1])) return kIvsErrRuleShape;
    const ivs::Pt a = ToPixel(r.vertex[0]), b = ToPixel(r.vertex[1]);
    // The ends must differ after scaling: x of 0.501 and 0.502 both become 88, so with equal y the
    // line is refused.
    return a.x == b.x && a.y == b.y ? kIvsErrRuleShape : kIvsOk;
  }
  if (r.rule_type == 0 || n > kIvsMaxVertices) return kIvsErrRuleShape;
  ivs::Pt p[kIvsMaxVertices];
  for (int i = 0; i < n; ++i) {
    if (!InUnit(r.vertex[i])) return kIvsErrRuleShape;
    p[i] = ToPixel(r.vertex[i]);
  }
  // Refuses any later vertex on the line through the first two, even one far from that edge. Equal
  // first and second vertices fail here too, since the orientation is then 0.
  for (int i = 2; i < n; ++i)
    if (ivs::Orient(p[0], p[1], p[i]) == 0) return kIvsErrRuleShape;
  return Simple(p, n) ? kIvsOk : kIvsErrRuleShape;
}

struct Hit {
  int point;
  int rule;
};

struct TrackPoint {
  float cx, cy, hw, hh;
};

bool MaskAt(const IvsEngine& e, int r, float x, float y) {
  // The clamp covers only the upper end. CheckTrack has already refused centres outside 0 to 1, so
  // the index cannot be negative.
  const int px = std::min(kIvsMaskW - 1, static_cast<int>(x * kIvsMaskW));
  const int py = std::min(kIvsMaskH - 1, static_cast<int>(y * kIvsMaskH));
  return e.mask[r][py * kIvsMaskW + px] != 0;
}

// Tests only the quarter of the box from its centre to its lower right corner, not the whole box.
bool QuarterHasMask(const IvsEngine& e, int r, const TrackPoint& p) {
  const int x0 = std::min(kIvsMaskW - 1, static_cast<int>(p.cx * kIvsMaskW));
  const int y0 = std::min(kIvsMaskH - 1, static_cast<int>(p.cy * kIvsMaskH));
  const int x1 = std::min(kIvsMaskW - 1, static_cast<int>((p.cx + p.hw) * kIvsMaskW));
  const int y1 = std::min(kIvsMaskH - 1, static_cast<int>((p.cy + p.hh) * kIvsMaskH));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (e.mask[r][y * kIvsMaskW + x]) return true;
  return false;
}

// Box of a point in pixels; true when its corners are not all on one side of the line.
bool Straddles(const IvsEngineRule& r, const TrackPoint& p, ivs::Pt* lo, ivs::Pt* hi) {
  *lo = {static_cast<int32_t>((p.cx - p.hw) * kIvsMaskW), static_cast<int32_t>((p.cy - p.hh) * kIvsMaskH)};
  *hi = {static_cast<int32_t>((p.cx + p.hw) * kIvsMaskW), static_cast<int32_t>((p.cy + p.hh) * kIvsMaskH)};
  const ivs::Pt a{r.pt[0][0], r.pt[0][1]}, b{r.pt[1][0], r.pt[1][1]};
  const ivs::Pt c[4] = {*lo, {hi->x, lo->y}, *hi, {lo->x, hi->y}};
  int pos = 0, neg = 0;
  for (const ivs::Pt& q : c) {
    // A corner exactly on the line counts for neither side, so a box that just touches the line
    // passes.
    const int o = ivs::Orient(a, b, q);
    pos += o > 0;
    neg += o < 0;
  }
  return !(pos == 4 || neg == 4);
}

int Evaluate(IvsEngine& e, const TrackPoint* pts, int n, Hit* hits) {
  int count = 0;
  for (int r = 0; r < kIvsSearchRules; ++r) {
    const IvsEngineRule& rule = e.rule[r];
    if (!rule.used || rule.enable != 1) continue;
    // State starts afresh for each rule and track; nothing carries over from an earlier call, and
    // e.state only receives the final values.
    IvsTrackRuleState st{1, 0, 0};
    auto record = [&](int i) {
      // Hits past the 40th are dropped, which does not change the outcome, as CheckTrack only asks
      // whether there was one.
      if (count < kMaxHits) hits[count++] = {i, r};
    };
    for (int i = 0; i < n; ++i) {
      const TrackPoint& p = pts[i];
      if (rule.kind == 1) {
        ivs::Pt lo, hi;
        // Leaves hit_armed as it is. Only a box that spans the endless line but misses the segment
        // arms the rule again.
        if (!Straddles(rule, p, &lo, &hi)) continue;
        const bool meets = ivs::BoxMeetsSegment(lo, hi, {rule.pt[0][0], rule.pt[0][1]},
                                                {rule.pt[1][0], rule.pt[1][1]});
        if (meets && st.hit_armed) {
          record(i);
          st.hit_armed = 0;
        } else if (!meets) {
          st.hit_armed = 1;
        }
      } else if (rule.kind == 2 || rule.kind == 4) {
        // Compares points 8, 16, 24 and so on with the one eight earlier. A track of fewer than
        // nine points cannot hit, and going in and out between two samples goes unseen.
        if (i % 8 != 0 || i < 8) continue;
        const bool before = MaskAt(e, r, pts[i - 8].cx, pts[i - 8].cy);
        const bool now = MaskAt(e, r, p.cx, p.cy);
        if ((rule.kind == 2 && !before && now) || (rule.kind == 4 && before && !now)) record(i);
      } else if (rule.kind == 8) {
        if (!QuarterHasMask(e, r, p)) {
          st.stay_count = 0;
          st.alarmed = 0;
          continue;
        }
        ++st.stay_count;
        // With param 1 the 26th point in a row on the mask is recorded. alarmed then stays set
        // until a point is off the mask, so restarting the count does not record the same stay
        // twice.
        if (st.stay_count > rule.param * 25) {
          if (!st.alarmed) {
            record(i);
            st.alarmed = 1;
          } else {
            st.stay_count = 0;
          }
        }
      }
    }
    e.state[r] = st;
  }
  return count;
}

// Checks one track of points (x, y, w, h x 1,000) with its first time; reports a hit.
uint32_t CheckTrack(IvsSearchHandle* h, const IvsPoint16* pts, int n, uint32_t first_time) {
  TrackPoint tp[2 * kIvsRecordPoints];
  for (int i = 0; i < n; ++i) {
    TrackPoint& t = tp[i];
    // The stored x and y are the box's corner, so half the size is added: x 400 and w 200 give a
    // centre of 0.5 and a half width of 0.1.
    t.cx = pts[i].x / 1000.0f + pts[i].w / 2000.0f;
    t.cy = pts[i].y / 1000.0f + pts[i].h / 2000.0f;
    // This check runs even when evaluation is off, and the refusal ends the whole stream, because
    // IvsSearchIndexStream returns the first result that is not kIvsOk.
    if (t.cx < 0.0f || t.cx > 1.0f || t.cy < 0.0f || t.cy > 1.0f) return kIvsErrType;
    // Limits the half width so that the right edge stays within 1.0; the left edge may still fall
    // below 0.
    t.hw = std::min(pts[i].w / 2000.0f, 1.0f - t.cx);
    t.hh = std::min(pts[i].h / 2000.0f, 1.0f - t.cy);
  }
  IvsEngine& e = *IvsEngineOf(h);
  if (!e.eval_on) return kIvsOk;
  Hit hits[kMaxHits];
  if (Evaluate(e, tp, n, hits) == 0) return kIvsOk;
  // The track's first time already holds the input's offset; milliseconds 1 .. 1,000.
  uint32_t s = 0, ms = first_time;
  if (first_time > 0) {
    // Subtracting 1 keeps whole seconds in the earlier one: 1000 gives s 0 and ms 1000, while 1001
    // gives s 1 and ms 1.
    s = (first_time - 1) / 1000;
    ms = first_time - s * 1000;
  }
  s += h->second_word;
  IvsReportHit(h, s, ms, s, ms);
  return kIvsOk;
}

struct TginBlock {
  uint8_t type, n;
  uint32_t id, first, last;
  IvsPoint16 pt[kIvsRecordPoints];
};

bool ParseTgin(const uint8_t* p, uint32_t len, TginBlock* b) {
  if (len < 20 || std::memcmp(p, "TGIN", 4) != 0) return false;
  b->type = p[6];
  b->n = p[7];
  // Checked before the points are read, as n comes from the stream and sizes both the reads and
  // the writes into pt.
  if (b->n == 0 || b->n > kIvsRecordPoints || 20u + 8u * b->n > len) return false;
  if (wire::RdLe16(p + 4) != 8u * b->n + 14) return false;
  b->id = wire::RdLe32(p + 8);
  b->first = wire::RdLe32(p + 12);
  b->last = wire::RdLe32(p + 16);
  for (int i = 0; i < b->n; ++i) {
    const uint8_t* q = p + 20 + 8 * i;
    b->pt[i] = {static_cast<int16_t>(wire::RdLe16(q)), static_cast<int16_t>(wire::RdLe16(q + 2)),
                static_cast<int16_t>(wire::RdLe16(q + 4)), static_cast<int16_t>(wire::RdLe16(q + 6))};
  }
  return true;
}

// Keeps the last 25 points at most, ready to be put before the track's next block. The times are
// those of the whole block, even when its early points are dropped.
void Keep(IvsTargetRecord* r, const TginBlock& b) {
  const int from = b.n > kKeepPoints ? b.n - kKeepPoints : 0;
  r->id = b.id;
  r->type = b.type;
  r->count = static_cast<uint8_t>(b.n - from);
  std::memcpy(r->pt, b.pt + from, sizeof(IvsPoint16) * r->count);
  r->first_time = b.first;
  r->last_time = b.last;
}

// Puts the kept points before the new block so that an event spanning the two can be found, then
// renews or frees the record. With 25 kept and 60 new points it takes 25, checks 50 and keeps the
// new block's last 35.
uint32_t Join(IvsSearchHandle* h, IvsTargetRecord* r, const TginBlock& b) {
  IvsPoint16 joined[2 * kIvsRecordPoints];
  const int kept = r->count;
  std::memcpy(joined, r->pt, sizeof(IvsPoint16) * kept);
  // A block of up to 25 points is taken whole; a longer one only fills the track up to 50. That
  // can take nothing but never a negative number.
  const int take = b.n <= kKeepPoints ? b.n : std::max(0, std::min<int>(b.n, kJoinPoints - kept));
  std::memcpy(joined + kept, b.pt, sizeof(IvsPoint16) * take);
  const int total = kept + take;
  uint32_t rc;
  if (total >= kJoinPoints) {
    rc = CheckTrack(h, joined, kJoinPoints, r->first_time);
    // Keep the new block's points (those after its 25th when it has more) and times.
    const int from = b.n <= kKeepPoints ? 0 : kKeepPoints;
    r->count = static_cast<uint8_t>(b.n - from);
    std::memcpy(r->pt, b.pt + from, sizeof(IvsPoint16) * r->count);
    r->first_time = b.first;
    r->last_time = b.last;
  } else {
    rc = CheckTrack(h, joined, total, r->first_time);
    // A short block that does not bring the track to 50 ends the record, whatever the check
    // returned.
    if (b.n < kKeepPoints)
      IvsFreeRecord(h, r);
    else
      Keep(r, b);  // the new block's last 25 points, their count and times
  }
  return rc;
}

}  // namespace

uint32_t IvsEngineCheckRules(const IvsSearchRuleList& list) {
  uint32_t enabled = 0;
  for (int i = 0; i < kIvsSearchRules; ++i) {
    const IvsRule& r = list.rule[i];
    if (r.enable != 1) continue;
    ++enabled;
    if (r.ID < 1 || r.ID > 8) return kIvsErrRuleId;
    for (int j = 0; j < i; ++j)
      if (list.rule[j].enable == 1 && list.rule[j].ID == r.ID) return kIvsErrRuleId;
  }
  // rule_num must equal the number of enabled rules, wherever they sit in the list.
  if (enabled != list.rule_num) return kIvsErrRuleId;
  for (const IvsRule& r : list.rule) {
    if (r.enable != 1) continue;
    if ((r.event_type == 1 && (r.direction < 0 || r.direction > 2)) ||
        (r.event_type == 8 && (r.direction < 0 || r.direction > 100)))
      return kIvsErrRuleParam;
    const uint32_t shape = CheckShape(r);
    if (shape != kIvsOk) return shape;
  }
  return kIvsOk;
}

// Relies on IvsEngineCheckRules having passed: vertex_num is used here without a bound, and p and
// er.pt hold kIvsMaxVertices points.
void IvsEngineTakeRules(IvsEngine* e, const IvsSearchRuleList& list) {
  for (int s = 0; s < kIvsSearchRules; ++s) {
    const IvsRule& r = list.rule[s];
    IvsEngineRule& er = e->rule[s];
    er = {};
    // Cleared in full because the fill below writes only inside the new polygon's bounding box.
    std::memset(e->mask[s], 0, sizeof e->mask[s]);
    // Stored before the enable test so that IVSSEARCH_GetConfig can return disabled rules as well.
    er.given = r;
    if (r.enable != 1) continue;
    er.used = 1;
    er.ID = r.ID;
    er.enable = r.enable;
    er.rule_type = r.rule_type;
    er.target_type = r.target_type;
    er.kind = static_cast<uint8_t>(r.event_type);
    er.param = r.direction;
    er.count = static_cast<uint16_t>(r.vertex_num);
    ivs::Pt p[kIvsMaxVertices];
    for (int i = 0; i < r.vertex_num; ++i) {
      p[i] = ToPixel(r.vertex[i]);
      er.pt[i][0] = static_cast<int16_t>(p[i].x);
      er.pt[i][1] = static_cast<int16_t>(p[i].y);
    }
    if (r.vertex_num == 2) {
      // Puts the end with the larger y first, or the one with the smaller x when both are level.
      const bool swap = er.pt[1][1] > er.pt[0][1] || (er.pt[1][1] == er.pt[0][1] && er.pt[1][0] < er.pt[0][0]);
      if (swap) {
        std::swap(er.pt[0][0], er.pt[1][0]);
        std::swap(er.pt[0][1], er.pt[1][1]);
      }
      // A line leaves its mask empty, so only kind 1 can record a hit with two vertices.
      continue;
    }
    int l = kIvsMaskW, t = kIvsMaskH, rr = 0, b = 0;
    for (int i = 0; i < r.vertex_num; ++i) {
      l = std::min(l, p[i].x);
      rr = std::max(rr, p[i].x);
      t = std::min(t, p[i].y);
      b = std::max(b, p[i].y);
    }
    // Vertices at 1.0 scale to 176 or 144, and without this limit the fill would write past the
    // row or the mask.
    rr = std::min(rr, kIvsMaskW - 1);
    b = std::min(b, kIvsMaskH - 1);
    for (int y = std::max(0, t); y <= b; ++y)
      for (int x = std::max(0, l); x <= rr; ++x)
        e->mask[s][y * kIvsMaskW + x] = ivs::PointInPolygon(p, r.vertex_num, {x, y});
  }
}

uint32_t IvsSearchIndexStream(IvsSearchHandle* h, const IvsSearchInput& in, uint32_t length) {
  h->time_offset = in.time_offset;
  h->second_word = in.second_word;
  h->time_window = in.time_window;
  const uint8_t* d = in.data;
  uint32_t pos = 0;
  if (std::memcmp(d, "XDNI", 4) == 0) pos = static_cast<uint32_t>((d[4] << 8) | d[5]) + 6;
  if (length - pos <= 7) return kIvsOk;
  IvsTargetRecord* rec = IvsRecords(h);
  uint32_t last_block_time = 0;
  bool any = false;
  while (pos < length) {
    if (length - pos < 4 || std::memcmp(d + pos, "TGIN", 4) != 0) return 0;
    const uint32_t end = IvsEntryEnd(d, pos, length, "TGIN", 4, 4);
    TginBlock b;
    if (!ParseTgin(d + pos, end - pos, &b)) return 0;
    // Saved before the offset is added, because time_window is compared with the stream's own
    // time.
    const uint32_t raw_last = b.last;
    b.first += h->time_offset;
    b.last += h->time_offset;
    IvsTargetRecord* kept = nullptr;
    for (int k = 0; k < kIvsRecords && !kept; ++k) {
      if (IvsRecordCorrupt(rec[k])) return kIvsErr;
      if (rec[k].state == 1 && rec[k].id == b.id) kept = &rec[k];
    }
    uint32_t rc;
    if (kept) {
      rc = Join(h, kept, b);
      // The block is also checked alone, since the joined track may hold only part of it.
      if (rc == kIvsOk) rc = CheckTrack(h, b.pt, b.n, b.first);
    } else {
      rc = CheckTrack(h, b.pt, b.n, b.first);
      // Only a block that ends at or after time_window is kept for joining with a later one.
      if (rc == kIvsOk && raw_last >= h->time_window) {
        bool corrupt = false;
        IvsTargetRecord* r = IvsTakeRecord(h, &corrupt);
        if (!r) return corrupt ? kIvsErr : kIvsErrRoom;
        Keep(r, b);
      }
    }
    if (rc != kIvsOk) return rc;
    last_block_time = b.last;
    any = true;
    pos = end;
  }
  // Drops tracks whose last time differs from that of the stream's last block. Without any block
  // there is no time to compare with, so the records stay.
  if (any)
    for (int k = 0; k < kIvsRecords; ++k)
      if (rec[k].state == 1 && rec[k].last_time != last_block_time) IvsFreeRecord(h, &rec[k]);
  return kIvsOk;
}
