// Whole frames from the scene renderer through the library.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "algo/ivs_rule_make.h"
#include "algo/smd/smd_test_util.h"
#include "tests/scene/scene.h"

namespace {

// The picture size has to match SmdFixture's default of 160 by 120, because SceneRun builds the
// fixture without arguments.
constexpr int kW = 160, kH = 120;
// Pinned: the frames in which walk_lr's walker raises its line alarms.
constexpr int kWalkLrAlarmFrame = 197;
constexpr int kWalkLrTouchFrame = 195;

// A copy of what one frame reported, kept because the next Process call writes to the same res.
struct FrameOut {
  int targets;
  std::vector<uint32_t> ids;
  bool alarm;
  uint8_t alarm_rule;
  uint32_t alarm_target;
  bool block;
};

struct SceneRun : SmdFixture {
  const Scene* scene;
  std::vector<uint8_t> grey = std::vector<uint8_t>(kW * kH);
  explicit SceneRun(const char* name) : scene(SceneFind(name)) {}
  // Entry n of the result belongs to scene frame n, counted from 0. A second call on the same
  // object would start the scene again while the tracker keeps its state, so the tests build a new
  // SceneRun for each run.
  std::vector<FrameOut> Run(uint32_t frames) {
    std::vector<FrameOut> out;
    for (uint32_t n = 0; n < frames; ++n) {
      SceneRenderGrey(*scene, n, kW, kH, grey.data());
      // EXPECT rather than ASSERT, since ASSERT returns without a value and does not compile in a
      // function that returns one.
      EXPECT_EQ(Process(grey.data()), kSmdOk);
      FrameOut o{res.target_num, {}, res.alarm == 1, res.rule_id, res.target_id, res.track_ready == 1};
      for (int k = 0; k < res.target_num; ++k) o.ids.push_back(res.target[k].id);
      out.push_back(o);
    }
    return out;
  }
};

IvsRule VerticalLine(int direction) { return IvsMakeLine(3, {0.5f, 0.2f}, {0.5f, 0.9f}, direction); }

IvsRule Region(float l, float t, float r, float b, int duration) {
  return IvsMakeRegion(5, l, t, r, b, duration);
}

// Rules go into consecutive slots from first_slot on, while rule_num holds just their number. With
// one rule in slot 2, rule_num is 1 and slots 0 and 1 stay zeroed, so the walk test passes only if
// the rule is found past those slots. A failed ASSERT here ends the helper, not the calling test.
void SetRules(SmdFixture& f, std::initializer_list<IvsRule> rules, int first_slot = 0) {
  SmdRuleList l{};
  int i = first_slot;
  for (const IvsRule& r : rules) l.rule[i++] = r;
  l.rule_num = static_cast<uint32_t>(rules.size());
  ASSERT_EQ(ZEVSMD_SetConfig(f.handle, SMD_KEY_SET_RULES, &l, sizeof l), kSmdOk);
}

std::vector<int> AlarmFrames(const std::vector<FrameOut>& out) {
  std::vector<int> v;
  for (size_t n = 0; n < out.size(); ++n)
    if (out[n].alarm) v.push_back(static_cast<int>(n));
  return v;
}

std::set<uint32_t> Ids(const std::vector<FrameOut>& out) {
  std::set<uint32_t> ids;
  for (const FrameOut& o : out) ids.insert(o.ids.begin(), o.ids.end());
  return ids;
}

TEST(SmdScene, WalkAcrossLineByDirection) {
  struct Case {
    int direction;
    std::vector<int> alarms;
  };
  const Case cases[] = {{1, {kWalkLrAlarmFrame}}, {2, {}}, {0, {kWalkLrTouchFrame}}};
  for (const Case& c : cases) {
    SceneRun r("walk_lr");
    SetRules(r, {VerticalLine(c.direction)}, 2);
    const auto out = r.Run(320);
    // One id over the whole run means the walker was not dropped and tracked anew, which would
    // have added a second id.
    EXPECT_EQ(Ids(out), std::set<uint32_t>{1}) << c.direction;
    EXPECT_EQ(AlarmFrames(out), c.alarms) << c.direction;
    for (int n : AlarmFrames(out)) {
      EXPECT_EQ(out[n].alarm_rule, 3);
      EXPECT_EQ(out[n].alarm_target, 1u);
    }
  }
}

TEST(SmdScene, StandingOnLineRaisesNoDirectedAlarm) {
  for (int dir : {1, 2}) {
    SceneRun r("stand_on_line");
    SetRules(r, {VerticalLine(dir)});
    EXPECT_TRUE(AlarmFrames(r.Run(320)).empty()) << dir;
  }
}

TEST(SmdScene, EnterRegionFiresIn51stOccupiedFrame) {
  SceneRun r("enter_region");
  SetRules(r, {Region(0.45f, 0.3f, 0.95f, 0.95f, 2000)});
  int first_occupied = -1, fired = -1;
  // Steps the frames by hand instead of through Run, because the rule's accumulator has to be read
  // after each one.
  for (uint32_t n = 0; n < 320 && fired < 0; ++n) {
    SceneRenderGrey(*r.scene, n, kW, kH, r.grey.data());
    ASSERT_EQ(r.Process(r.grey.data()), kSmdOk);
    if (first_occupied < 0 && r.handle->rules[0].duration_acc == 40)
      first_occupied = static_cast<int>(n);
    if (r.res.alarm) fired = static_cast<int>(n);
  }
  ASSERT_GE(first_occupied, 0);
  // Both ends count. At 40 a frame, the 50th occupied frame brings the sum to 2000 and the 51st to
  // 2040, so the rule fires when its duration is exceeded, not when it is reached.
  EXPECT_EQ(fired - first_occupied + 1, 51);
  EXPECT_EQ(r.res.rule_id, 5);
  EXPECT_EQ(r.res.target_id, 1u);
  EXPECT_EQ(r.res.target[0].alarm_bits, 1);
}

TEST(SmdScene, ShieldRegionHidesTheTarget) {
  SceneRun r("walk_lr");
  SmdShieldList l{};
  l.count = 1;
  // Full width, from 0.2 to 0.95 of the height: rows 24 to 114 of 120.
  l.region[0] = {1, 1, {0, 0}, 4, {{0.0f, 0.2f}, {1.0f, 0.2f}, {1.0f, 0.95f}, {0.0f, 0.95f}}};
  ASSERT_EQ(ZEVSMD_SetConfig(r.handle, SMD_KEY_SET_SHIELD, &l, sizeof l), kSmdOk);
  EXPECT_TRUE(Ids(r.Run(320)).empty());
}

TEST(SmdScene, StillScenesReportNoTarget) {
  for (const char* name : {"empty", "light_ramp", "shake"}) {
    SceneRun r(name);
    // The region spans the whole picture with a duration of 0, so a false target anywhere could
    // raise an alarm.
    SetRules(r, {Region(0.0f, 0.0f, 1.0f, 1.0f, 0)});
    const auto out = r.Run(400);
    EXPECT_TRUE(Ids(out).empty()) << name;
    EXPECT_TRUE(AlarmFrames(out).empty()) << name;
    EXPECT_EQ(r.res.attention, 1) << name;
  }
}

TEST(SmdScene, NoAlarmDuringWarmUp) {
  // The second walker of two_cross is tracked long before frame 100.
  SceneRun r("two_cross");
  ASSERT_EQ(r.SetParam(0x11001, 4), kSmdOk);
  SetRules(r, {Region(0.0f, 0.0f, 1.0f, 1.0f, 0)});
  const auto out = r.Run(130);
  int first_target = -1;
  for (size_t n = 0; n < out.size() && first_target < 0; ++n)
    if (out[n].targets) first_target = static_cast<int>(n);
  EXPECT_GE(first_target, 0);
  // A target exists before frame 99, so the late first alarm comes from the warm-up and not from a
  // lack of targets.
  EXPECT_LT(first_target, 99);
  const auto alarms = AlarmFrames(out);
  ASSERT_FALSE(alarms.empty());
  EXPECT_EQ(alarms.front(), 99);  // the 100th frame
}

TEST(SmdScene, ManyObjectsKeepSixtyBlobsAndThirtyTargets) {
  SceneRun r("many");
  // A frame creates at most one target, so reaching 30 takes 30 frames or more.
  r.Run(200);
  EXPECT_EQ(r.handle->blobs->count, 60);
  int active = 0;
  for (int i = 0; i < kSmdMaxTargets; ++i) active += r.handle->targets[i].active;
  EXPECT_EQ(active, 30);
}

}  // namespace
