/*
 * Exercises validation, the taking of rules and shields, the geometry helpers and the evaluation
 * frame by frame, mostly with tables of cases. Configuration goes through ZEVSMD_SetConfig and is
 * read back with ZEVSMD_GetConfig or looked up in the handle. The evaluation scenes skip
 * detection: RuleScene writes targets, history and foreground straight into the instance, so an
 * alarm depends only on the rules and on what the test drew.
 */
#include "algo/smd/smd_rules.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "algo/ivs_rule_make.h"
#include "algo/smd/smd_box.h"
#include "algo/smd/smd_geometry.h"
#include "algo/smd/smd_test_util.h"

namespace {

// Must match the frame of SmdFixture: kW is the row stride used for its masks and foreground.
constexpr int kW = 160, kH = 120;

IvsRule Line(uint8_t id, float x0, float y0, float x1, float y1, int dir, int sens = 50) {
  return IvsMakeLine(id, {x0, y0}, {x1, y1}, dir, sens);
}

// With percentage 1 the limit is 0, so one covered foreground pixel of a qualifying target is
// enough.
IvsRule Region(uint8_t id, float l, float t, float r, float b, int duration, int pct = 1,
               int sens = 50) {
  return IvsMakeRegion(id, l, t, r, b, duration, pct, sens);
}

// Fills the slots from 0 and sets rule_num to match, which holds only while each rule passed in is
// enabled.
SmdRuleList ListOf(std::initializer_list<IvsRule> rules) {
  SmdRuleList l{};
  int i = 0;
  for (const IvsRule& r : rules) l.rule[i++] = r;
  l.rule_num = static_cast<uint32_t>(i);
  return l;
}

// Each case edits one valid list, so the result comes from the edit alone.
TEST(SmdRuleValidation, FirstFailureDecides) {
  struct Case {
    const char* what;
    std::function<void(SmdRuleList&)> edit;
    LibResult rc;
  };
  const Case cases[] = {
      {"valid", [](SmdRuleList&) {}, kSmdOk},
      {"rule_num 2 with three", [](SmdRuleList& l) { l.rule_num = 2; }, kSmdErrRule},
      {"shared ID 5", [](SmdRuleList& l) { l.rule[0].ID = l.rule[1].ID = 5; }, kSmdErrId},
      {"ID 17", [](SmdRuleList& l) { l.rule[2].ID = 17; }, kSmdErrId},
      {"disabled duplicates ignored",
       [](SmdRuleList& l) {
         // The copy repeats ID 1 but is disabled, so it counts neither for rule_num nor for the ID
         // check.
         l.rule[5] = l.rule[0];
         l.rule[5].enable = 0;
       },
       kSmdOk},
      {"line vertex_num 3", [](SmdRuleList& l) { l.rule[0].vertex_num = 3; }, kSmdErrPolygon},
      {"region event 1", [](SmdRuleList& l) { l.rule[2].event_type = 1; }, kSmdErrRule},
      {"event 2", [](SmdRuleList& l) { l.rule[0].event_type = 2; }, kSmdErrRule},
      {"direction 3", [](SmdRuleList& l) { l.rule[0].direction = 3; }, kSmdErrRule},
      {"duration 100001", [](SmdRuleList& l) { l.rule[2].direction = 100001; }, kSmdErrRule},
      {"sensitivity 0", [](SmdRuleList& l) { l.rule[1].sensitivity = 0; }, kSmdErrRule},
      {"percentage 101", [](SmdRuleList& l) { l.rule[2].percentage = 101; }, kSmdErrRule},
      {"vertex outside", [](SmdRuleList& l) { l.rule[2].vertex[1].x = 1.01f; }, kSmdErrPolygon},
      {"line of equal points",
       [](SmdRuleList& l) { l.rule[0].vertex[1] = l.rule[0].vertex[0]; }, kSmdErrPolygon},
      {"crossing edges", [](SmdRuleList& l) { std::swap(l.rule[2].vertex[1], l.rule[2].vertex[2]); },
       kSmdErrPolygon},
      {"collinear region",
       [](SmdRuleList& l) {
         for (int k = 0; k < 4; ++k) l.rule[2].vertex[k] = {0.1f + 0.1f * k, 0.5f};
       },
       kSmdErrPolygon},
      {"size boxes all zero", [](SmdRuleList& l) { l.rule[0].size_filter = 1; }, kSmdErrSizeBox},
      {"size box min above max",
       [](SmdRuleList& l) {
         l.rule[0].size_filter = 1;
         l.rule[0].min_box = {0, 0, 0.5f, 0.1f};
         l.rule[0].max_box = {0, 0, 0.4f, 0.2f};
       },
       kSmdErrSizeBox},
      {"size boxes in pixels not checked",
       [](SmdRuleList& l) {
         // The boxes are all zero as in the case above, but size_mode 1 skips SizeBoxesValid.
         l.rule[0].size_filter = 1;
         l.rule[0].size_mode = 1;
       },
       kSmdOk},
      {"update_rule 2", [](SmdRuleList& l) { l.rule[1].update_rule = 2; }, kSmdErrRule},
      {"ID check before polygon",
       [](SmdRuleList& l) {
         // Slot 0 has a polygon error and slot 1 an ID error; the ID pass runs first, so the later
         // slot decides.
         l.rule[0].vertex_num = 3;
         l.rule[1].ID = 0;
       },
       kSmdErrId},
  };
  for (const Case& c : cases) {
    // The edits rely on this order: the lines with ID 1 and 2 in slots 0 and 1, the region in slot
    // 2.
    SmdRuleList l = ListOf({Line(1, 0.5f, 0.1f, 0.5f, 0.9f, 1), Line(2, 0.1f, 0.2f, 0.9f, 0.3f, 0),
                            Region(3, 0.2f, 0.2f, 0.6f, 0.7f, 0)});
    c.edit(l);
    EXPECT_EQ(SmdValidateRules(l), c.rc) << c.what;
  }
}

TEST(SmdRuleValidation, RefusedListChangesNothingAndTakenListClearsUpdate) {
  SmdFixture f;
  SmdRuleList good = ListOf({Line(4, 0.5f, 0.1f, 0.5f, 0.9f, 1), Region(9, 0.2f, 0.2f, 0.6f, 0.7f, 0)});
  ASSERT_EQ(ZEVSMD_SetConfig(f.handle, SMD_KEY_SET_RULES, &good, sizeof good), kSmdOk);
  EXPECT_EQ(good.rule[0].update_rule, 0);
  EXPECT_EQ(good.rule[1].update_rule, 0);
  SmdRuleList before{}, after{};
  ASSERT_EQ(ZEVSMD_GetConfig(f.handle, SMD_KEY_RULES, &before, sizeof before), kSmdOk);
  EXPECT_EQ(before.rule_num, 2u);
  EXPECT_EQ(before.rule[1].ID, 9);
  EXPECT_EQ(before.rule[1].vertex_num, 4);
  EXPECT_FLOAT_EQ(before.rule[1].vertex[0].x, 32.0f / 160);  // pixel polygon read back
  EXPECT_FLOAT_EQ(before.rule[0].max_box.width, 1.0f);      // mode 0 max 0 reads 1.0
  SmdRuleList bad = ListOf({Line(1, 0.1f, 0.1f, 0.9f, 0.9f, 0), Line(1, 0.2f, 0.1f, 0.3f, 0.9f, 0)});
  EXPECT_EQ(ZEVSMD_SetConfig(f.handle, SMD_KEY_SET_RULES, &bad, sizeof bad), kSmdErrId);
  // Still 1, so the caller can correct the list and send it again.
  EXPECT_EQ(bad.rule[0].update_rule, 1);
  ASSERT_EQ(ZEVSMD_GetConfig(f.handle, SMD_KEY_RULES, &after, sizeof after), kSmdOk);
  // A byte comparison works because SmdGetRules zeroes the whole record before filling it.
  EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
}

TEST(SmdRuleTaking, LineNudgesAndPointOrder) {
  struct Case {
    float x0, y0, x1, y1;
    // Second vertex after NudgeLine, in the given order; p0x and p0y are the first pixel point
    // after TakeRule has ordered the ends.
    float y1_taken;
    int p0x, p0y;
  };
  const Case cases[] = {
      {0.2f, 0.5f, 0.8f, 0.5f, 0.49f, 32, 60},
      {0.8f, 0.5f, 0.2f, 0.5f, 0.51f, 32, 61},
      {0.2f, 0.5f, 0.8f, 0.505f, 0.51f, 128, 61},
      {0.5f, 0.1f, 0.5f, 0.9f, 0.9f, 80, 108},
  };
  for (const Case& c : cases) {
    SmdFixture f;
    SmdRuleList l = ListOf({Line(1, c.x0, c.y0, c.x1, c.y1, 0)});
    ASSERT_EQ(ZEVSMD_SetConfig(f.handle, SMD_KEY_SET_RULES, &l, sizeof l), kSmdOk);
    const SmdRuleState& r = f.handle->rules[0];
    EXPECT_FLOAT_EQ(r.norm.vertex[1].y, c.y1_taken) << c.x0 << "," << c.y1;
    EXPECT_EQ(r.poly.pt[0][0], c.p0x);
    EXPECT_EQ(r.poly.pt[0][1], c.p0y);
  }
}

TEST(SmdRuleTaking, RegionMaskAndArea) {
  SmdFixture f;
  SmdRuleList l = ListOf({Region(1, 0.25f, 0.25f, 0.5f, 0.5f, 0)});
  ASSERT_EQ(ZEVSMD_SetConfig(f.handle, SMD_KEY_SET_RULES, &l, sizeof l), kSmdOk);
  const SmdRuleState& r = f.handle->rules[0];
  // Pixels 40..80 x 30..60. The ray from the reference point counts a touching end, so
  // points on the far edges meet two edges and fall outside; vertices are inside.
  EXPECT_EQ(r.area, 1203);
  // The full rectangle has 41 x 31 = 1271 pixels; the two far edges without their ends take away
  // 29 + 39 = 68, which leaves 1203. The loop keeps to the inner pixels, which no edge rule
  // affects.
  for (int y = 31; y < 60; ++y)
    for (int x = 41; x < 80; ++x) ASSERT_EQ(r.mask[y * kW + x], 1) << x << "," << y;
  EXPECT_EQ(r.mask[30 * kW + 40], 1);
  EXPECT_EQ(r.mask[60 * kW + 80], 1);
  EXPECT_EQ(r.mask[61 * kW + 80], 0);
  EXPECT_EQ(r.mask[30 * kW + 39], 0);
}

TEST(SmdGeometry, PointInPolygon) {
  SmdPixelPolygon tri{};
  tri.count = 3;
  const int16_t pts[3][2] = {{10, 10}, {50, 10}, {30, 40}};
  std::memcpy(tri.pt, pts, sizeof pts);
  struct Case {
    int x, y;
    bool in;
  };
  // (20, 20) lines up with the reference point and vertex (10, 10): the reference moves.
  const Case cases[] = {{30, 20, true}, {10, 10, true}, {20, 20, true}, {5, 5, false},
                        {30, 41, false}, {49, 11, true}, {60, 10, false}, {40, 25, false}};
  // At y = 25 the right edge runs through x = 40, so (40, 25) lies on it and is outside; at y = 11
  // it runs at about 49.3, which leaves (49, 11) inside.
  for (const Case& c : cases) EXPECT_EQ(SmdPointInPolygon(tri, c.x, c.y), c.in) << c.x << "," << c.y;
  SmdPixelPolygon two{};
  two.count = 2;
  EXPECT_FALSE(SmdPointInPolygon(two, 0, 0));
}

TEST(SmdGeometry, SidePercentage) {
  SmdRuleState r{};
  r.poly.count = 2;
  // Writes the pixel points directly, past the ordering in TakeRule, so the lower or left end must
  // be passed first.
  auto set = [&](int x0, int y0, int x1, int y1) {
    r.poly.pt[0][0] = static_cast<int16_t>(x0);
    r.poly.pt[0][1] = static_cast<int16_t>(y0);
    r.poly.pt[1][0] = static_cast<int16_t>(x1);
    r.poly.pt[1][1] = static_cast<int16_t>(y1);
  };
  set(80, 100, 80, 20);  // vertical, drawn upwards
  EXPECT_EQ(SmdSidePercentage(r, {70, 50, 89, 60}), (10 * 100 + 100) / 20);
  set(20, 60, 140, 60);  // horizontal
  EXPECT_EQ(SmdSidePercentage(r, {10, 50, 30, 69}), (10 * 100 + 100) / 20);
  set(20, 100, 140, 20);  // diagonal: left of the direction is above the line
  EXPECT_EQ(SmdSidePercentage(r, {0, 0, 9, 9}), 100);
  EXPECT_EQ(SmdSidePercentage(r, {150, 110, 159, 119}), 0);
  EXPECT_TRUE(SmdLineCrossesBox(r, {70, 50, 90, 70}));
  EXPECT_FALSE(SmdLineCrossesBox(r, {0, 0, 9, 9}));
}

TEST(SmdRules, SensitivityThresholds) {
  const std::pair<int, uint32_t> cases[] = {{1, 4096}, {9, 4096},  {10, 1024}, {29, 512},
                                            {35, 256}, {40, 128},  {50, 64},   {60, 32},
                                            {75, 16},  {89, 8},    {99, 4},    {100, 2}};
  for (auto [s, t] : cases) EXPECT_EQ(SmdSensitivityThreshold(s), t) << s;
}

TEST(SmdRules, QueueKeeps39AndHandsOneOutAFrame) {
  SmdFixture f;
  // Records 40 to 45 find the queue full and are lost, so the first 39 come out in order.
  for (uint32_t i = 1; i <= 45; ++i) {
    SmdAlarmRecord a{};
    a.flag = 1;
    a.target_id = i;
    SmdQueueAlarm(f.handle, a);
  }
  EXPECT_EQ(f.handle->alarms->count, 39u);
  // No rule is set, so evaluation only moves the queue; frame 40 finds it empty and must clear the
  // last alarm.
  for (uint32_t frame = 1; frame <= 40; ++frame) {
    SmdEvaluateRules(f.handle, 40);
    EXPECT_EQ(f.handle->frame_alarm.flag, frame <= 39 ? 1 : 0);
    if (frame <= 39) {
      EXPECT_EQ(f.handle->frame_alarm.target_id, frame);
    }
  }
}

// A target that stands in a region or walks across a line, drawn directly into the
// instance frame by frame.
struct RuleScene : SmdFixture {
  // Resets the slot, then sets what Qualifies and LineRule ask for: active, seen, moving and a
  // mass above 64, the threshold of sensitivity 50. The reference points into the instance, so
  // changes made by the test act at once.
  SmdTrack& Target(int slot, uint32_t id) {
    SmdTrack& t = handle->targets[slot];
    t = {};
    t.active = t.seen = t.moving = 1;
    t.id = id;
    t.state = 3;
    t.hw = 5;
    t.hh = 10;
    t.mass = 200;
    return t;
  }
  // Shifts the history first so that index 0 holds the current position, as LineRule expects. The
  // box is drawn, but the previous one is not erased.
  void Move(SmdTrack& t, int cx, int cy, bool fg = true) {
    std::memmove(&t.hist.pt[1], &t.hist.pt[0], sizeof(t.hist.pt[0]) * (kSmdHistory - 1));
    t.cx = static_cast<int16_t>(cx);
    t.cy = static_cast<int16_t>(cy);
    t.hist.pt[0][0] = t.cx;
    t.hist.pt[0][1] = t.cy;
    if (t.hist.count < kSmdHistory) ++t.hist.count;
    const SmdRect b = SmdClipBox(cx, cy, t.hw, t.hh, kW, kH);
    for (int y = b.top; y <= b.bottom; ++y)
      for (int x = b.left; x <= b.right; ++x) handle->fg[y * kW + x] = fg;
  }
  void Rules(std::initializer_list<IvsRule> rules) {
    SmdRuleList l = ListOf(rules);
    ASSERT_EQ(ZEVSMD_SetConfig(handle, SMD_KEY_SET_RULES, &l, sizeof l), kSmdOk);
  }
};

TEST(SmdRules, RegionDurationFiresInFrame51) {
  struct Case {
    int duration;
    int32_t frame_time;
    // First frame with an alarm, or -1 for none. For 65535 at 40 per frame, 1638 frames give 65520
    // and 1639 give 65560. A frame time of -40 counts as 0, so the sum stays 0.
    int fires_in;
  };
  // 32-bit accumulation: durations of 65,535 ms and more fire too.
  const Case cases[] = {{2000, 40, 51}, {0, 40, 1}, {65535, 40, 1639}, {100000, 40, 2501},
                        {100, -40, -1}};
  for (const Case& c : cases) {
    RuleScene s;
    s.Rules({Region(1, 0.25f, 0.25f, 0.75f, 0.75f, c.duration)});
    SmdTrack& t = s.Target(3, 11);
    s.Move(t, 80, 60);
    int fired = -1;
    for (int frame = 1; frame <= 2600 && fired < 0; ++frame) {
      SmdEvaluateRules(s.handle, c.frame_time);
      if (s.handle->frame_alarm.flag) fired = frame;
    }
    EXPECT_EQ(fired, c.fires_in) << c.duration;
    if (fired > 0) {
      EXPECT_EQ(s.handle->frame_alarm.target_id, 11u);
      EXPECT_EQ(s.handle->frame_alarm.rule_id, 1);
      // Bit 0 stands for rule slot 0, not for target slot 3.
      EXPECT_EQ(t.alarm_bits, 1);
    }
  }
}

TEST(SmdRules, RegionPercentageAndSensitivity) {
  struct Case {
    int pct, sens;
    uint32_t mass;
    bool fires;
  };
  // The target covers about 5 percent of the region: above the limit 0 of percentage 1, below 0.29
  // for 30 and 0.99 for 100. A mass of 60 fails the threshold 64 of sensitivity 50 but passes the
  // 32 of 60.
  const Case cases[] = {{1, 50, 200, true},  {100, 50, 200, false}, {1, 50, 60, false},
                        {1, 60, 60, true},   {30, 50, 200, false}};
  for (const Case& c : cases) {
    RuleScene s;
    s.Rules({Region(1, 0.25f, 0.25f, 0.75f, 0.75f, 0, c.pct, c.sens)});
    SmdTrack& t = s.Target(0, 5);
    t.mass = c.mass;
    s.Move(t, 80, 60);
    SmdEvaluateRules(s.handle, 40);
    EXPECT_EQ(s.handle->frame_alarm.flag == 1, c.fires) << c.pct << " " << c.sens << " " << c.mass;
  }
}

TEST(SmdRules, RegionAlarmWithoutForegroundNamesLargestOverlap) {
  RuleScene s;
  // Percentage 40 gives a limit of 0.39, at which region pixels count without foreground. The
  // larger box alone covers about 65 percent and passes. As nothing is drawn, no target is marked
  // and the name falls back to the largest overlap.
  s.Rules({Region(1, 0.25f, 0.25f, 0.75f, 0.75f, 0, 40)});
  SmdTrack& a = s.Target(0, 21);
  SmdTrack& b = s.Target(1, 22);
  b.hw = 30;
  b.hh = 25;
  s.Move(a, 45, 35, false);
  s.Move(b, 80, 60, false);
  SmdEvaluateRules(s.handle, 40);
  ASSERT_EQ(s.handle->frame_alarm.flag, 1);
  EXPECT_EQ(s.handle->frame_alarm.target_id, 22u);
}

// Walks a target from x = 40 to x = 120 across a vertical line at x = 80 (drawn
// upwards: its left side is x < 80); returns the frames with an alarm.
std::vector<int> WalkAcross(int direction, int step) {
  RuleScene s;
  s.Rules({Line(2, 0.5f, 0.1f, 0.5f, 0.9f, direction)});
  SmdTrack& t = s.Target(0, 9);
  std::vector<int> alarms;
  int frame = 0;
  for (int x = step > 0 ? 40 : 120; x >= 40 && x <= 120; x += step) {
    ++frame;
    // Move only draws, so the box of the frame before is erased here.
    std::memset(s.handle->fg, 0, kW * kH);
    s.Move(t, x, 60);
    SmdEvaluateRules(s.handle, 40);
    if (s.handle->frame_alarm.flag) alarms.push_back(frame);
  }
  return alarms;
}

TEST(SmdRules, LineDirections) {
  // Walking right lowers the left share and raises the count, which is direction 1; walking left
  // is direction 2. The mark set by the first alarm keeps a walk to one.
  EXPECT_EQ(WalkAcross(1, 2).size(), 1u);
  EXPECT_EQ(WalkAcross(2, 2).size(), 0u);
  EXPECT_EQ(WalkAcross(0, 2).size(), 1u);
  EXPECT_EQ(WalkAcross(2, -2).size(), 1u);
  EXPECT_EQ(WalkAcross(1, -2).size(), 0u);
}

TEST(SmdRules, StandingOnLineOnlyDirectionZero) {
  for (int dir : {0, 1, 2}) {
    RuleScene s;
    s.Rules({Line(2, 0.5f, 0.1f, 0.5f, 0.9f, dir)});
    SmdTrack& t = s.Target(0, 9);
    int alarms = 0;
    for (int frame = 0; frame < 200; ++frame) {
      std::memset(s.handle->fg, 0, kW * kH);
      // The left share alternates between two values, so the count goes up and down by one near 0
      // and does not reach the four steps that directions 1 and 2 need. Direction 0 fires once,
      // since contact does not end and the mark stays.
      s.Move(t, 80 + (frame % 2), 60);
      SmdEvaluateRules(s.handle, 40);
      alarms += s.handle->frame_alarm.flag;
    }
    EXPECT_EQ(alarms, dir == 0 ? 1 : 0) << dir;
  }
}

TEST(SmdShield, ValidationAndMask) {
  SmdFixture f;
  SmdShieldList l{};
  l.count = 1;
  l.region[0] = {2, 1, {0, 0}, 4, {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.5f}, {0.0f, 0.5f}}};
  SmdShieldList bad = l;
  bad.count = 2;
  EXPECT_EQ(ZEVSMD_SetConfig(f.handle, SMD_KEY_SET_SHIELD, &bad, sizeof bad), kSmdErrRule);
  bad = l;
  bad.region[0].ID = 5;
  EXPECT_EQ(ZEVSMD_SetConfig(f.handle, SMD_KEY_SET_SHIELD, &bad, sizeof bad), kSmdErrId);
  bad = l;
  bad.region[0].vertex_num = 2;
  EXPECT_EQ(ZEVSMD_SetConfig(f.handle, SMD_KEY_SET_SHIELD, &bad, sizeof bad), kSmdErrPolygon);
  bad = l;
  bad.region[1] = l.region[0];
  // Kept in step with the two regions, so that the shared ID and not the count is refused.
  bad.count = 2;
  EXPECT_EQ(ZEVSMD_SetConfig(f.handle, SMD_KEY_SET_SHIELD, &bad, sizeof bad), kSmdErrId);
  ASSERT_EQ(ZEVSMD_SetConfig(f.handle, SMD_KEY_SET_SHIELD, &l, sizeof l), kSmdOk);
  EXPECT_EQ(f.handle->shield->mask[0], 1);
  EXPECT_EQ(f.handle->shield->mask[60 * kW + 80], 1);
  EXPECT_EQ(f.handle->shield->mask[61 * kW + 80], 0);
  SmdShieldList back{};
  ASSERT_EQ(ZEVSMD_GetConfig(f.handle, SMD_KEY_SHIELD, &back, sizeof back), kSmdOk);
  EXPECT_EQ(back.count, 1u);
  EXPECT_EQ(back.region[0].ID, 2);
  EXPECT_EQ(back.region[0].vertex_num, 4);
  EXPECT_FLOAT_EQ(back.region[0].vertex[2].x, 0.5f);
  EXPECT_EQ(back.region[1].vertex_num, 0);
}

}  // namespace

namespace {

TEST(SmdRuleTaking, DisabledRuleWithWildPolygonIsTakenSafely) {
  // Only enabled rules are validated; a disabled one with update_rule 1 is still taken.
  SmdFixture f;
  // rule_num stays 1 because the rules put into slots 1 and 2 below are disabled.
  SmdRuleList l = ListOf({Line(1, 0.5f, 0.1f, 0.5f, 0.9f, 1)});
  l.rule[1] = Region(2, -3.0f, -3.0f, 7.0f, 7.0f, 0);
  l.rule[1].enable = 0;
  l.rule[1].vertex_num = 1000;
  l.rule[2] = Region(3, -3.0f, 0.2f, 7.0f, 0.8f, 0);
  l.rule[2].enable = 0;
  ASSERT_EQ(ZEVSMD_SetConfig(f.handle, SMD_KEY_SET_RULES, &l, sizeof l), kSmdOk);
  EXPECT_EQ(f.handle->rules[1].poly.count, kIvsMaxVertices);
  // The x values -3 and 7 lie outside the frame and end up at its first and last column.
  EXPECT_EQ(f.handle->rules[2].poly.pt[0][0], 0);
  EXPECT_EQ(f.handle->rules[2].poly.pt[1][0], 159);
  EXPECT_EQ(l.rule[1].update_rule, 0);
}

}  // namespace
