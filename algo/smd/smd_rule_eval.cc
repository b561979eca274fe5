/*
 * Evaluates the rules against the current targets once a frame and hands out at most one alarm.
 * Region rules compare the region pixels that qualifying targets cover with the region area over a
 * set time; line rules follow, for each target, how the share of its box on one side of the line
 * changes. Both queue their records, and SmdEvaluateRules moves the oldest into h->frame_alarm. A
 * target marked in alarmed raises no further alarm for that rule until the mark is cleared.
 */
#include <algorithm>
#include <cstring>

#include "algo/smd/smd_box.h"
#include "algo/smd/smd_geometry.h"
#include "algo/smd/smd_rules.h"

namespace {

// The 26th counted evaluation in a row without contact clears the alarm mark.
constexpr uint8_t kAwayLimit = 25;

// Cross product of the line and the point, 0 on the line. With the lower end first, left is
// positive: the line (80, 108) to (80, 12) gives 960 for the point (70, 60).
int64_t Side(const SmdRuleState& r, int x, int y) {
  const int64_t x0 = r.poly.pt[0][0], y0 = r.poly.pt[0][1];
  const int64_t x1 = r.poly.pt[1][0], y1 = r.poly.pt[1][1];
  return (x0 - x) * (y0 - y1) - (x0 - x1) * (y0 - y);
}

bool Inside(const SmdRect& b, int x, int y) {
  return x >= b.left && x <= b.right && y >= b.top && y <= b.bottom;
}

// Foreground pixels in the box on both sides of the line (s >= 0 and s <= 0).
bool MaskOnBothSides(const SmdRuleState& r, const uint8_t* fg, int w, const SmdRect& b) {
  bool pos = false, neg = false;
  for (int y = b.top; y <= b.bottom; ++y)
    for (int x = b.left; x <= b.right; ++x) {
      if (!fg[y * w + x]) continue;
      const int64_t s = Side(r, x, y);
      // A pixel exactly on the line counts for both sides, so one is enough.
      pos |= s >= 0;
      neg |= s <= 0;
      if (pos && neg) return true;
    }
  return false;
}

// A slanted line can cut an empty corner of the box, so it also needs foreground on both sides;
// for vertical and horizontal lines the crossing is enough.
bool Touches(const SmdRuleState& r, const uint8_t* fg, int w, const SmdRect& b) {
  if (!SmdLineCrossesBox(r, b)) return false;
  const bool vertical = r.poly.pt[0][0] == r.poly.pt[1][0];
  const bool horizontal = r.poly.pt[0][1] == r.poly.pt[1][1];
  return vertical || horizontal || MaskOnBothSides(r, fg, w, b);
}

SmdAlarmRecord MakeAlarm(const SmdHandle* h, const SmdRuleState& r, const SmdTrack& t) {
  SmdAlarmRecord a{};
  a.flag = 1;
  a.rule_id = r.ID;
  a.rule_type = r.rule_type;
  a.event_type = r.event_type;
  a.counter[0] = r.counter[0];
  a.counter[1] = r.counter[1];
  std::memcpy(a.words, r.words, sizeof a.words);
  a.polygon = r.norm;
  a.target_id = t.id;
  const float w = h->width, ht = h->height;
  a.box = {std::max(0.0f, (t.cx - t.hw) / w), std::max(0.0f, (t.cy - t.hh) / ht), 2.0f * t.hw / w,
           2.0f * t.hh / ht};
  return a;
}

void SetAlarmed(SmdTrack& t, SmdRuleState& r, int s, int slot) {
  if (s < 8) t.alarm_bits = static_cast<uint8_t>(t.alarm_bits | (1u << s));
  r.alarmed[slot] = 1;
}

void ClearAlarmed(SmdTrack& t, SmdRuleState& r, int s, int slot) {
  if (s < 8) t.alarm_bits = static_cast<uint8_t>(t.alarm_bits & ~(1u << s));
  r.alarmed[slot] = 0;
}

bool Qualifies(const SmdTrack& t, const SmdRuleState& r, int slot) {
  return t.seen && t.moving && !r.alarmed[slot] &&
         t.mass > SmdSensitivityThreshold(r.given.sensitivity);
}

void RegionRule(SmdHandle* h, int s, int32_t frame_time) {
  SmdRuleState& r = h->rules[s];
  const int w = h->width, ht = h->height;
  // Percentage 1 gives 0, so any counted pixel is enough; 100 gives 0.99.
  const float x = static_cast<float>(r.given.percentage - 1) / 100.0f;
  uint32_t a[kSmdMaxTargets] = {};
  bool qualifies[kSmdMaxTargets] = {};
  uint64_t sum = 0;
  for (int i = 0; i < kSmdMaxTargets; ++i) {
    SmdTrack& t = h->targets[i];
    if (!t.active) {
      r.alarmed[i] = 0;
      continue;
    }
    const SmdRect box = SmdClipBox(t.cx, t.cy, t.hw, t.hh, w, ht);
    // From percentage 31 (x = 0.3) on, every region pixel in the box counts; below that only
    // foreground ones do.
    for (int y = box.top; y <= box.bottom; ++y)
      for (int xx = box.left; xx <= box.right; ++xx)
        a[i] += r.mask[y * w + xx] && (x >= 0.3f || h->fg[y * w + xx]);
    if (a[i] > 0)
      t.away[s] = 0;
    else if (t.away[s] < 255)
      ++t.away[s];
    qualifies[i] = Qualifies(t, r, i);
    // Boxes that overlap count their shared pixels once for each target.
    if (qualifies[i]) sum += a[i];
  }
  bool fire = false;
  if (static_cast<float>(sum) / (static_cast<float>(r.area) + 0.00001f) > x) {
    r.duration_acc += static_cast<uint32_t>(frame_time);
    // The comparison is strict: a duration of 2000 at 40 per frame fires in frame 51. One frame at
    // or below the limit x starts the sum again.
    if (r.duration_acc > static_cast<uint32_t>(r.given.direction)) {
      fire = true;
      r.duration_acc = 0;
    }
  } else {
    r.duration_acc = 0;
  }
  if (fire) {
    int named = -1, most = -1;
    for (int i = 0; i < kSmdMaxTargets; ++i) {
      if (!qualifies[i]) continue;
      SmdTrack& t = h->targets[i];
      const SmdRect box = SmdClipBox(t.cx, t.cy, t.hw, t.hh, w, ht);
      bool both = false;
      for (int y = box.top; y <= box.bottom && !both; ++y)
        for (int xx = box.left; xx <= box.right && !both; ++xx)
          both = r.mask[y * w + xx] && h->fg[y * w + xx];
      if (both) {
        SetAlarmed(t, r, s, i);
        t.away[s] = 0;
        named = i;
      }
      if (most < 0 || a[i] > a[most]) most = i;
    }
    // Without a marked target the alarm names the qualifying one with most region pixels.
    if (named < 0) named = most;
    if (named >= 0) SmdQueueAlarm(h, MakeAlarm(h, r, h->targets[named]));
  }
  for (int i = 0; i < kSmdMaxTargets; ++i)
    if (h->targets[i].away[s] > kAwayLimit) ClearAlarmed(h->targets[i], r, s, i);
}

void UpdateDirection(SmdRuleState& r, int slot, int32_t p) {
  // 0 stands for no sample yet, so the first one is stored without counting.
  if (r.side_pct[slot] == 0) {
    r.side_pct[slot] = p;
    return;
  }
  int32_t c = r.dir_count[slot];
  // The count rises as the percentage falls: for a vertical line at x = 80, the box 75..85 gives
  // 54 and the box 77..87 gives 36, a move to the right.
  if (p < r.side_pct[slot]) ++c;
  if (p > r.side_pct[slot]) --c;
  r.dir_count[slot] = std::clamp(c, -50, 50);
  r.side_pct[slot] = p;
}

void LineRule(SmdHandle* h, int s, int slot) {
  SmdRuleState& r = h->rules[s];
  SmdTrack& t = h->targets[slot];
  const int w = h->width, ht = h->height;
  if (!t.active) {
    r.side_pct[slot] = r.dir_count[slot] = 0;
    r.alarmed[slot] = 0;
    return;
  }
  // Leaves touch, away and the direction count as they were while the target is unseen or still.
  if (!t.seen || !t.moving) return;
  const SmdRect box = SmdClipBox(t.cx, t.cy, t.hw, t.hh, w, ht);
  if (!Touches(r, h->fg, w, box)) {
    t.touch[s] = 0;
    if (t.away[s] < 255) ++t.away[s];
    r.dir_count[slot] = 0;
  } else {
    t.away[s] = 0;
    t.touch[s] = static_cast<uint8_t>(t.touch[s] + 1);
    if (t.touch[s] <= 2) {
      r.dir_count[slot] = 0;
    } else {
      bool stored_now = false;
      if (r.side_pct[slot] == 0) {
        // Prime the counter from the trajectory of the frames before.
        const int window = h->settings->seed_window;
        // Runs from the oldest position to the newest, since UpdateDirection compares neighbours;
        // index 0 is the current position, handled below. Past boxes use the current half sizes.
        for (int k = std::min<int>(window - 1, t.hist.count - 1); k >= 1; --k) {
          const SmdRect past = SmdClipBox(t.hist.pt[k][0], t.hist.pt[k][1], t.hw, t.hh, w, ht);
          if (SmdLineCrossesBox(r, past)) UpdateDirection(r, slot, SmdSidePercentage(r, past));
        }
        // No earlier box gave a sample, so the current one is only stored and the decision waits
        // for a later frame.
        stored_now = r.side_pct[slot] == 0;
      }
      const int32_t p = SmdSidePercentage(r, box);
      UpdateDirection(r, slot, p);
      if (!stored_now) {
        // Direction 0 needs no count. Directions 1 and 2 need a net count of at least four steps
        // their way and more than about a tenth of the box on the far side.
        const int32_t dir = r.given.direction, c = r.dir_count[slot];
        const bool way = dir == 0 || (dir == 1 && c > 3 && p < 90) || (dir == 2 && c < -3 && p > 10);
        if (way && t.mass > SmdSensitivityThreshold(r.given.sensitivity) && !r.alarmed[slot]) {
          SetAlarmed(t, r, s, slot);
          SmdQueueAlarm(h, MakeAlarm(h, r, t));
        }
      }
    }
  }
  if (t.away[s] > kAwayLimit) ClearAlarmed(t, r, s, slot);
}

}  // namespace

bool SmdLineCrossesBox(const SmdRuleState& r, const SmdRect& b) {
  const int x0 = r.poly.pt[0][0], y0 = r.poly.pt[0][1];
  const int x1 = r.poly.pt[1][0], y1 = r.poly.pt[1][1];
  // A line wholly inside the box meets none of its edges, so this case is tested first.
  if (Inside(b, x0, y0) && Inside(b, x1, y1)) return true;
  const int c[4][2] = {{b.left, b.top}, {b.right, b.top}, {b.right, b.bottom}, {b.left, b.bottom}};
  for (int e = 0; e < 4; ++e) {
    const int* p = c[e];
    const int* q = c[(e + 1) % 4];
    if (SmdSegmentsMeet(x0, y0, x1, y1, p[0], p[1], q[0], q[1])) return true;
  }
  return false;
}

int32_t SmdSidePercentage(const SmdRuleState& r, const SmdRect& b) {
  const int x0 = r.poly.pt[0][0], y0 = r.poly.pt[0][1];
  // Counts the line's own column: x0 = 80 in the box 70..89 gives 1100 / 20 = 55. The line must
  // cross the box, otherwise the result can leave the range 0 to 100.
  if (x0 == r.poly.pt[1][0]) return ((x0 - b.left) * 100 + 100) / (b.right - b.left + 1);
  if (y0 == r.poly.pt[1][1]) return ((y0 - b.top) * 100 + 100) / (b.bottom - b.top + 1);
  int32_t left = 0, all = 0;
  for (int y = b.top; y <= b.bottom; ++y)
    for (int x = b.left; x <= b.right; ++x) {
      ++all;
      left += Side(r, x, y) > 0;
    }
  return all ? 100 * left / all : 0;
}

void SmdQueueAlarm(SmdHandle* h, const SmdAlarmRecord& a) {
  SmdAlarmState& q = *h->alarms;
  if (q.count < kSmdAlarmQueue) q.queue[q.count++] = a;
}

uint32_t SmdSensitivityThreshold(int32_t sensitivity) {
  static constexpr uint32_t kThreshold[11] = {4096, 1024, 512, 256, 128, 64, 32, 16, 8, 4, 2};
  return kThreshold[std::clamp(sensitivity / 10, 0, 10)];
}

void SmdEvaluateRules(SmdHandle* h, int32_t frame_time) {
  // RegionRule casts the time to unsigned, so a negative one must become 0 first.
  const int32_t t = frame_time < 0 ? 0 : frame_time;
  for (int s = 0; s < kSmdMaxRules; ++s) {
    h->rules[s].slot = static_cast<uint8_t>(s);
    if (h->rules[s].enable == 1 && h->rules[s].event_type == 8 && h->rules[s].poly.count)
      RegionRule(h, s, t);
  }
  for (int i = 0; i < kSmdMaxTargets; ++i)
    for (int s = 0; s < kSmdMaxRules; ++s)
      if (h->rules[s].enable == 1 && h->rules[s].event_type == 1 && h->rules[s].poly.count)
        LineRule(h, s, i);
  SmdAlarmState& q = *h->alarms;
  // Cleared first so that a frame with an empty queue reports flag 0.
  h->frame_alarm = {};
  if (q.count == 0) return;
  h->frame_alarm = q.queue[0];
  std::memmove(&q.queue[0], &q.queue[1], sizeof(q.queue[0]) * (q.count - 1));
  --q.count;
}

// The targets' own away, touch and alarm_bits are not changed here.
void SmdRulesReset(SmdHandle* h) {
  h->alarms->count = 0;
  for (int s = 0; s < kSmdMaxRules; ++s) {
    SmdRuleState& r = h->rules[s];
    r.counter[0] = r.counter[1] = 0;
    r.duration_acc = 0;
    for (int i = 0; i < kSmdMaxTargets; ++i) r.side_pct[i] = r.dir_count[i] = r.alarmed[i] = 0;
  }
}
