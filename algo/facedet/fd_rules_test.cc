/*
 * Sends rule and shield lists to a 480 x 320 FdInstance through its config keys and compares the
 * return code, the detection mask, the search rectangle and the face-size range with hand-computed
 * pixel values. Refused lists are bracketed by two state snapshots, which must match byte for
 * byte. The accepting tests set a list first and then read the detector's fields or the same list
 * back, while the polygon fill is called directly on small masks.
 */
#include "algo/facedet/fd_rules.h"

#include <gtest/gtest.h>

#include <functional>

#include "algo/facedet/fd_test_util.h"

namespace {

constexpr int W = 480, H = 320;

struct Rules : ::testing::Test {
  std::unique_ptr<FdInstance> in;
  // The refusal tests also call this by hand before each case, which replaces the instance, so a
  // list accepted by one case cannot leak into the next.
  void SetUp() override {
    in = std::make_unique<FdInstance>(W, H);
    ASSERT_NE(in->h, nullptr);
  }
  std::vector<uint8_t> Mask() const { return {in->h->det->mask, in->h->det->mask + W * H}; }
  // Everything a refusal must leave alone.
  std::vector<uint8_t> State() {
    // Joins the mask, the three lists as read back, the range fields and the region flag into one
    // byte string, so one comparison covers them all. The lists start zeroed so that fields a read
    // leaves alone still compare equal.
    std::vector<uint8_t> s = Mask();
    FdRuleList l{};
    in->Get(FD_KEY_RULES, &l, sizeof(l));
    FdShieldRegionList sh{};
    in->Get(FD_KEY_RESET_SHIELD, &sh, sizeof(sh));
    FdParamList p{};
    in->Get(FD_KEY_PARAM_LIST, &p, sizeof(p));
    const FdDetector* d = in->h->det;
    const int32_t range[8] = {d->min_w, d->min_h, d->max_w, d->max_h, d->left, d->right, d->top, d->bottom};
    auto add = [&s](const void* rec, size_t n) {
      s.insert(s.end(), static_cast<const uint8_t*>(rec), static_cast<const uint8_t*>(rec) + n);
    };
    add(&l, sizeof(l));
    add(&sh, sizeof(sh));
    add(&p, sizeof(p));
    add(range, sizeof(range));
    s.push_back(in->h->region.present);
    return s;
  }
};

TEST_F(Rules, RuleListChecksInOrder) {
  // Each case starts from a copy of this valid whole-picture rule, so its edit alone decides the
  // code. For example, a 0.04 box gives 0.04 x 480 = 19 pixels, under the 24-pixel window, and a
  // box at x = 0.5 with width 1.0 ends at 1.5.
  const IvsRule good = RegionRule(1, kWhole);
  struct Case {
    const char* what;
    std::function<void(FdRuleList&)> edit;
    LibResult rc;
  } cases[] = {
      {"two enabled, count 2", [&](FdRuleList& l) { l.rule[1] = RegionRule(2, kWhole); l.count = 2; }, kFdErrRule},
      {"one enabled, count 2", [](FdRuleList& l) { l.count = 2; }, kFdErrRuleCount},
      {"ID 0", [](FdRuleList& l) { l.rule[0].ID = 0; }, kFdErrId},
      {"size filter off", [](FdRuleList& l) { l.rule[0].size_filter = 0; }, kFdErrFaceSize},
      {"pixel mode", [](FdRuleList& l) { l.rule[0].size_mode = 1; }, kFdErrFaceSize},
      {"max box 0.04 (19 x 12 pixels)", [](FdRuleList& l) { l.rule[0].max_box.width = l.rule[0].max_box.height = 0.04f; },
       kFdErrFaceSize},
      {"min wider than max", [](FdRuleList& l) {
         l.rule[0].max_box.width = l.rule[0].max_box.height = 0.3f;
         l.rule[0].min_box.width = 0.4f;
         l.rule[0].min_box.height = 0.1f;
       }, kFdErrFaceSize},
      {"box past the edge", [](FdRuleList& l) { l.rule[0].max_box.x = 0.5f; }, kFdErrFaceSize},
      {"all boxes zero", [](FdRuleList& l) { l.rule[0].max_box.width = l.rule[0].max_box.height = 0; }, kFdErrFaceSize},
      {"line rule", [](FdRuleList& l) { l.rule[0].rule_type = 0; }, kFdErrRule},
      {"3 vertices", [](FdRuleList& l) { l.rule[0].vertex_num = 3; }, kFdErrPolygon},
      {"11 vertices", [](FdRuleList& l) { l.rule[0].vertex_num = 11; }, kFdErrPolygon},
      {"bow tie", [](FdRuleList& l) { l.rule[0] = RegionRule(1, {{0, 0}, {1, 1}, {1, 0}, {0, 1}}); }, kFdErrPolygon},
      {"all on one line", [](FdRuleList& l) { l.rule[0] = RegionRule(1, {{0, 0}, {.2f, .2f}, {.5f, .5f}, {1, 1}}); },
       kFdErrPolygon},
      {"vertex above 1", [](FdRuleList& l) { l.rule[0].vertex[2].x = 1.01f; }, kFdErrPolygon},
      {"vertex at x = 1.0", [](FdRuleList&) {}, kFdOk},
      {"disabled rule with ID 0 beside", [](FdRuleList& l) { l.rule[3].ID = 0; l.rule[3].rule_type = 7; }, kFdOk},
  };
  for (const Case& c : cases) {
    SetUp();
    FdRuleList l = OneRule(good);
    c.edit(l);
    const std::vector<uint8_t> before = State();
    EXPECT_EQ(in->Set(FD_KEY_RULES, &l, sizeof(l)), c.rc) << c.what;
    if (c.rc != kFdOk) {
      EXPECT_EQ(State(), before) << c.what << ": a refusal changed something";
    }
  }
}

TEST_F(Rules, AcceptedRuleSetsMaskRectangleAndRange) {
  IvsRule r = RegionRule(3, {{0.1f, 0.1f}, {0.5f, 0.1f}, {0.5f, 0.6f}, {0.1f, 0.6f}});
  // The boxes scale with the picture: 0.1 x 480 = 48 and 0.1 x 320 = 32 for the smallest face, 0.4
  // x 480 = 192 and 0.5 x 320 = 160 for the largest.
  r.min_box.width = 0.1f;
  r.min_box.height = 0.1f;
  r.max_box.width = 0.4f;
  r.max_box.height = 0.5f;
  FdRuleList l = OneRule(r);
  ASSERT_EQ(in->Set(FD_KEY_RULES, &l, sizeof(l)), kFdOk);
  const FdDetector* d = in->h->det;
  // Pixels 48..240 x 32..192; rectangle rounded out to 16.
  EXPECT_EQ(d->left, 48);
  EXPECT_EQ(d->right, 240);
  EXPECT_EQ(d->top, 32);
  EXPECT_EQ(d->bottom, 192);
  EXPECT_EQ(d->min_w, 48);
  EXPECT_EQ(d->min_h, 32);
  EXPECT_EQ(d->max_w, 192);
  EXPECT_EQ(d->max_h, 160);
  EXPECT_EQ(d->mask[100 * W + 100], 1);
  EXPECT_EQ(d->mask[100 * W + 300], 0);
  EXPECT_EQ(d->mask[20 * W + 100], 0);
  FdRuleList back{};
  ASSERT_EQ(in->Get(FD_KEY_RULES, &back, sizeof(back)), kFdOk);
  EXPECT_EQ(0, std::memcmp(&back, &l, sizeof(l)));

  // Whole picture: a vertex at 1.0 lands on W - 1, the rectangle stops at W - 1.
  l = OneRule(RegionRule(1, kWhole));
  ASSERT_EQ(in->Set(FD_KEY_RULES, &l, sizeof(l)), kFdOk);
  EXPECT_EQ(in->h->region.poly.pt[1].x, W - 1);
  EXPECT_EQ(d->right, W - 1);
  EXPECT_EQ(d->bottom, H - 1);
  // The max box of 1.0 gives the full picture width; the min box was left at zero, so the smallest
  // face falls back to the window width of 24.
  EXPECT_EQ(d->max_w, W);
  EXPECT_EQ(d->min_w, 24);

  // No enabled rule: accepted, not ready, mask kept.
  const std::vector<uint8_t> mask = Mask();
  FdRuleList none{};
  ASSERT_EQ(in->Set(FD_KEY_RULES, &none, sizeof(none)), kFdOk);
  EXPECT_EQ(in->h->region.present, 0);
  EXPECT_EQ(Mask(), mask);
  FdResult res{};
  // With no region present, processing is refused even though the old mask is still there.
  EXPECT_EQ(in->Process(&res), kFdErrRule);
}

// The count follows the vector, which must hold at most kFdMaxShields entries; a test that needs
// another count overwrites it afterwards.
FdShieldRegionList Shields(std::vector<FdShieldRegion> v) {
  FdShieldRegionList l{};
  l.count = uint32_t(v.size());
  for (size_t i = 0; i < v.size(); ++i) l.region[i] = v[i];
  return l;
}

FdShieldRegion Shield(uint8_t id, std::vector<std::pair<float, float>> pts, uint8_t enable = 1) {
  FdShieldRegion s{};
  s.ID = id;
  s.enable = enable;
  s.vertex_num = uint32_t(pts.size());
  for (size_t k = 0; k < pts.size() && k < 10; ++k) {
    s.vertex[k][0] = pts[k].first;
    s.vertex[k][1] = pts[k].second;
  }
  return s;
}

const std::vector<std::pair<float, float>> kLeftHalf = {{0, 0}, {0.5f, 0}, {0.5f, 1}, {0, 1}};

TEST_F(Rules, ShieldChecks) {
  FdShieldRegion eleven = Shield(1, kLeftHalf);
  eleven.vertex_num = 11;
  // The disabled record has ID 0 and a single vertex yet is accepted, so these checks apply to
  // enabled shields. A triangle passes here, while a rule with three vertices is refused.
  struct Case {
    const char* what;
    FdShieldRegionList list;
    LibResult rc;
  } cases[] = {
      {"2 vertices", Shields({Shield(1, {{0, 0}, {1, 1}})}), kFdErrPolygon},
      {"same ID twice", Shields({Shield(5, kLeftHalf), Shield(5, kLeftHalf)}), kFdErrId},
      {"ID 0 enabled", Shields({Shield(0, kLeftHalf)}), kFdErrId},
      {"11 vertices", Shields({eleven}), kFdErrPolygon},
      {"outside", Shields({Shield(1, {{0, 0}, {1.5f, 0}, {0, 1}})}), kFdErrPolygon},
      {"disabled ID 0", Shields({Shield(0, {{0, 0}}, 0)}), kFdOk},
      {"triangle", Shields({Shield(2, {{0, 0}, {1, 0}, {0, 1}})}), kFdOk},
  };
  for (const Case& c : cases) {
    SetUp();
    const std::vector<uint8_t> before = State();
    EXPECT_EQ(in->Set(FD_KEY_SHIELD, &c.list, sizeof(c.list)), c.rc) << c.what;
    if (c.rc != kFdOk) {
      EXPECT_EQ(State(), before) << c.what;
    }
  }
}

TEST_F(Rules, ShieldCutsTheMaskAndReadsBackInPixels) {
  FdRuleList l = OneRule(RegionRule(1, kWhole));
  ASSERT_EQ(in->Set(FD_KEY_RULES, &l, sizeof(l)), kFdOk);
  FdShieldRegionList s = Shields({Shield(7, {{0, 0}, {0.5f, 0}, {0.5f, 1}, {0, 1}})});
  // 0.501 x 480 = 240.48, so reading back 240 / 480 = 0.5 shows that the pixel value is kept and
  // not the received fraction.
  s.region[0].vertex[1][0] = 0.501f;  // quantised to pixel 240
  ASSERT_EQ(in->Set(FD_KEY_SHIELD, &s, sizeof(s)), kFdOk);
  const uint8_t* m = in->h->det->mask;
  EXPECT_EQ(m[100 * W + 10], 0);
  EXPECT_EQ(m[100 * W + 239], 0);
  EXPECT_EQ(m[100 * W + 241], 1);
  EXPECT_EQ(m[100 * W + 470], 1);
  FdShieldRegionList back{};
  ASSERT_EQ(in->Get(FD_KEY_RESET_SHIELD, &back, sizeof(back)), kFdOk);
  EXPECT_EQ(back.count, 1u);
  EXPECT_EQ(back.region[0].ID, 7);
  EXPECT_EQ(back.region[0].vertex_num, 4u);
  EXPECT_FLOAT_EQ(back.region[0].vertex[1][0], 240.0f / W);
  // A y of 1.0 is held at row 319, so it reads back as 319 / 320 instead of 1.
  EXPECT_FLOAT_EQ(back.region[0].vertex[2][1], float(H - 1) / H);
  // A rule accepted later keeps the shield cut out.
  ASSERT_EQ(in->Set(FD_KEY_RULES, &l, sizeof(l)), kFdOk);
  EXPECT_EQ(m[100 * W + 10], 0);
}

TEST_F(Rules, ShieldCountAboveFourReadsFourRecords) {
  FdShieldRegionList s = Shields({Shield(1, kLeftHalf)});
  s.count = 9;  // the count word is not checked, and kept as received
  ASSERT_EQ(in->Set(FD_KEY_SHIELD, &s, sizeof(s)), kFdOk);
  // The guard sits directly behind the list, so writing out nine records instead of the array's
  // length would overwrite it.
  struct {
    FdShieldRegionList list;
    uint8_t guard[64];
  } out;
  std::memset(&out, 0xA5, sizeof(out));
  ASSERT_EQ(in->Get(FD_KEY_RESET_SHIELD, &out.list, sizeof(out.list)), kFdOk);
  EXPECT_EQ(out.list.count, 9u);
  for (uint8_t g : out.guard) EXPECT_EQ(g, 0xA5);
}

TEST(PolygonFill, RowsAndCrossings) {
  // The fill is half-open: the right column 8 and the bottom row 5 stay empty, which leaves 6 x 4
  // = 24 cells.
  std::vector<uint8_t> m(20 * 10, 0);
  FdPolygon p{4, {{2, 1}, {8, 1}, {8, 5}, {2, 5}}};
  FdFillPolygon(m.data(), 20, 10, p, 1);
  int filled = 0;
  for (uint8_t v : m) filled += v;
  EXPECT_EQ(filled, 6 * 4);  // rows 1-4, columns 2-7
  EXPECT_EQ(m[1 * 20 + 2], 1);
  EXPECT_EQ(m[1 * 20 + 8], 0);
  EXPECT_EQ(m[5 * 20 + 2], 0);
  // One vertex at y = 11 lies below the ten rows, and the whole polygon is then left out instead
  // of being clipped.
  FdPolygon too_low{3, {{0, 0}, {5, 11}, {9, 0}}};
  std::vector<uint8_t> z(20 * 10, 0);
  FdFillPolygon(z.data(), 20, 10, too_low, 1);
  for (uint8_t v : z) EXPECT_EQ(v, 0);
}

}  // namespace
