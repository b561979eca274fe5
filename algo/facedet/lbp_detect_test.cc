/*
 * Checks the detector at three levels. The grouping, block difference and overlap helpers are
 * called directly with small hand-computed inputs. Whole frames, made by pasting a known face into
 * another picture, are run through an FdInstance and compared with the true boxes. Finally a
 * cascade that accepts each window turns hit counts into grid positions, which makes the scan
 * itself countable. Several tests also look into the detector behind the instance to check lists
 * and counters that the result does not show.
 */
#include "algo/facedet/lbp_detect.h"

#include <gtest/gtest.h>

#include <vector>

#include "algo/facedet/fd_test_util.h"

namespace {

TEST(Grouping, FixedPointSimilarity) {
  // eps 0.2: d = 6554; sizes 20 + 20 -> limit 6554 x 40 = 262160 >= diff << 16 up to diff 4.
  const FdHitBox a{100, 100, 20, 20};
  EXPECT_TRUE(FdSimilar(a, {104, 100, 20, 20}, 0.2));
  EXPECT_FALSE(FdSimilar(a, {105, 100, 20, 20}, 0.2));
  EXPECT_FALSE(FdSimilar(a, {100, 100, 25, 20}, 0.2)) << "right edges 5 apart";
  // eps 0.15: d = 4915, limit 196600 < 3 << 16.
  EXPECT_TRUE(FdSimilar(a, {98, 102, 20, 20}, 0.15));
  // 3 << 16 is 196608, just 8 above the limit, so rounding 4915.2 down to 4915 is what makes a
  // difference of exactly 0.15 x 20 fail.
  EXPECT_FALSE(FdSimilar(a, {97, 100, 20, 20}, 0.15));
}

TEST(Grouping, ClassesInFirstMemberOrderWithMinimum) {
  // Hits 0 and 4 do not match directly: their right edges, 30 and 37, are 7 apart while the limit
  // is about 6. Hit 2 joins them.
  std::unique_ptr<FdGroupWork> work = std::make_unique<FdGroupWork>();
  // Class 0 (ids 0, 2, 4) chained through 2; class 1 (1, 3); a single (5).
  const FdHitBox hits[] = {{0, 0, 30, 30}, {200, 200, 40, 40}, {3, 3, 30, 30}, {202, 201, 41, 40},
                           {6, 5, 31, 30}, {400, 0, 24, 24}};
  FdGroupFace out[6];
  ASSERT_EQ(FdGroup(hits, 6, 0.2, 0, work.get(), out), 3);
  EXPECT_EQ(out[0].n, 3);
  EXPECT_EQ(out[0].x, 3);  // (0 + 3 + 6) / 3
  EXPECT_EQ(out[0].w, 30);  // 91 / 3 = 30.33
  EXPECT_EQ(out[1].n, 2);
  EXPECT_EQ(out[1].x, 201);
  EXPECT_EQ(out[1].y, 201);  // 200.5 rounds up
  EXPECT_EQ(out[1].w, 41);   // 40.5
  EXPECT_EQ(out[2].n, 1);
  ASSERT_EQ(FdGroup(hits, 6, 0.2, 2, work.get(), out), 1) << "more members than the minimum";
  EXPECT_EQ(out[0].n, 3);
}

TEST(Grouping, FloatSimilarity) {
  const FdGroupFace a{100, 100, 20, 20, 1};
  EXPECT_TRUE(FdSimilarF(a, {104, 100, 20, 20, 1}, 0.2f));
  EXPECT_FALSE(FdSimilarF(a, {105, 100, 20, 20, 1}, 0.2f));
}

TEST(MotionSad, SumsTheBlock) {
  std::vector<uint8_t> a(32 * 16, 10), b(32 * 16, 10);
  // The expected 30 is 20 from this pixel plus 10 from the block's last pixel at column 15, row
  // 15, which shows that the final row and column are included.
  b[5 * 32 + 3] = 30;
  b[15 * 32 + 15] = 0;
  b[0 * 32 + 16] = 200;  // outside the block
  EXPECT_EQ(FD_sad16x16_c(a.data(), b.data(), 32), 30u);
}

// A failed assertion in SetUp keeps the test body from running, so a missing picture is not
// mistaken for a missed face.
struct Detect : ::testing::Test {
  GreyPic astro = LoadPgm("astronaut");
  GreyPic camera = LoadPgm("camera");
  void SetUp() override {
    ASSERT_EQ(astro.w, 512) << "test pictures missing (tools/install-deps)";
    ASSERT_EQ(camera.w, 512);
  }
  static void Ready(FdInstance& in) {
    FdRuleList l = OneRule(RegionRule(1, kWhole));
    ASSERT_EQ(in.Set(FD_KEY_RULES, &l, sizeof(l)), kFdOk);
    ASSERT_EQ(in.Param(FD_PARAM_TRACKING, 0), kFdOk);
  }
  // Best IoU of the result's faces against a true box.
  static double Best(const FdResult& r, const TrueBox& t, int w, int h) {
    // Starting from 0 means an empty result scores 0, which the shield test relies on. Appended
    // faces follow the normal ones in the same array, so both counts are covered.
    double best = 0;
    for (int i = 0; i < r.face_count + r.appended_count; ++i) best = std::max(best, IoU(t, Pixels(r.face[i], w, h)));
    return best;
  }
};

// Within 20 %: every edge off by less than a fifth of the true size.
bool Within20(const TrueBox& got, const TrueBox& t) {
  // The division is in whole pixels: for a box 110 wide the fifth is 22, so an edge may be off by
  // 21 but not by 22.
  return std::abs(got.x - t.x) < t.w / 5 && std::abs(got.y - t.y) < t.h / 5 &&
         std::abs(got.x + got.w - t.x - t.w) < t.w / 5 && std::abs(got.y + got.h - t.y - t.h) < t.h / 5;
}

TEST_F(Detect, FindsTheAstronautInTheWholePicture) {
  FdInstance in(512, 512);
  Ready(in);
  in.Load(astro);
  FdResult r{};
  ASSERT_EQ(in.Process(&r), kFdOk);
  ASSERT_EQ(r.face_count, 1);
  EXPECT_EQ(r.face[0].id, 0u);
  EXPECT_TRUE(Within20(Pixels(r.face[0], 512, 512), {168, 59, 110, 110}));
}

TEST_F(Detect, FindsPastedFacesAtBothServiceSizes) {
  // None of these face sizes is a window size of the first pass: 64 lies between 59 and 73, and
  // 160 between 143 and 179. The tolerance has to absorb that gap.
  struct Case {
    int w, h, face;
  } cases[] = {{352, 288, 64}, {352, 288, 128}, {480, 320, 96}, {480, 320, 160}};
  for (const Case& c : cases) {
    FdInstance in(c.w, c.h);
    Ready(in);
    TrueBox t;
    in.Load(FaceScene(astro, camera, c.w, c.h, c.w / 2 - c.face / 2 + 7, c.h / 2 - c.face / 2 - 5, c.face, &t));
    FdResult r{};
    ASSERT_EQ(in.Process(&r), kFdOk);
    bool found = false;
    // One matching face is enough here; further detections in the background do not fail the test.
    for (int i = 0; i < r.face_count; ++i) found |= Within20(Pixels(r.face[i], c.w, c.h), t);
    EXPECT_TRUE(found) << c.w << "x" << c.h << " face " << c.face;
  }
}

TEST_F(Detect, SeveralFacesOnePicture) {
  FdInstance in(480, 320);
  Ready(in);
  GreyPic g = Resample(camera, 0, 0, 512, 512, 480, 320);
  const TrueBox want[3] = {{30, 60, 100, 100}, {190, 150, 110, 110}, {340, 40, 120, 120}};
  for (const TrueBox& t : want) {
    // The pasted cut is larger than the face in it, so it is scaled until the face is t.w wide and
    // then shifted by the margin m. The face itself thus lands on the true box.
    const int patch = int(t.w / kFaceShare + 0.5);
    const int m = (patch - t.w) / 2;
    Paste(&g, Resample(astro, kFaceCut[0], kFaceCut[1], kFaceCut[2], kFaceCut[3], patch, patch), t.x - m, t.y - m);
  }
  in.Load(g);
  FdResult r{};
  ASSERT_EQ(in.Process(&r), kFdOk);
  EXPECT_EQ(r.face_count, 3);
  for (const TrueBox& t : want) EXPECT_GT(Best(r, t, 480, 320), 0.5) << t.x;
  for (int i = 0; i < r.face_count; ++i) EXPECT_EQ(r.face[i].id, uint32_t(i));
}

TEST_F(Detect, ShieldKeepsWindowsOffTheLeftHalf) {
  FdInstance in(480, 320);
  Ready(in);
  FdShieldRegionList s{};
  s.count = 1;
  s.region[0].ID = 1;
  s.region[0].enable = 1;
  s.region[0].vertex_num = 4;
  // Half of 480 puts the shield's edge at x 240. The left face spans 60 to 170, well inside it,
  // and the right one 300 to 410, well outside.
  const float v[4][2] = {{0, 0}, {0.5f, 0}, {0.5f, 1}, {0, 1}};
  std::memcpy(s.region[0].vertex, v, sizeof(v));
  ASSERT_EQ(in.Set(FD_KEY_SHIELD, &s, sizeof(s)), kFdOk);
  GreyPic g = Resample(camera, 0, 0, 512, 512, 480, 320);
  const TrueBox left{60, 100, 110, 110}, right{300, 100, 110, 110};
  for (const TrueBox& t : {left, right}) {
    const int patch = int(t.w / kFaceShare + 0.5);
    const int m = (patch - t.w) / 2;
    Paste(&g, Resample(astro, kFaceCut[0], kFaceCut[1], kFaceCut[2], kFaceCut[3], patch, patch), t.x - m, t.y - m);
  }
  in.Load(g);
  FdResult r{};
  ASSERT_EQ(in.Process(&r), kFdOk);
  // Exactly 0 demands that no reported face even touches the left box.
  EXPECT_EQ(Best(r, left, 480, 320), 0.0);
  EXPECT_GT(Best(r, right, 480, 320), 0.5);
  // First-pass windows all lie on the right half; refine hits stay near their groups.
  const FdDetector* d = in.h->det;
  // The bound is 10 pixels left of the edge at 240, because Refine may start up to a tenth of a
  // group's width further left and does not look at the mask.
  for (int i = 0; i < d->kept; ++i) EXPECT_GE(d->list_a[i].x, 230) << i;
}

TEST_F(Detect, MotionGateSearchesWhatMovedAndAroundLastHits) {
  FdInstance in(480, 320);
  Ready(in);
  ASSERT_EQ(in.Param(FD_PARAM_MOTION_GATE, 1), kFdOk);
  TrueBox t;
  const GreyPic g = FaceScene(astro, camera, 480, 320, 200, 100, 110, &t);
  in.Load(g);
  FdResult r{};
  ASSERT_EQ(in.Process(&r), kFdOk);
  EXPECT_GT(Best(r, t, 480, 320), 0.5) << "the first frame is compared with an all-zero frame";
  const FdDetector* d = in.h->det;
  // A copy is needed, since the next Process writes its own hits over list_a.
  std::vector<FdHitBox> before(d->list_a, d->list_a + d->kept);
  ASSERT_FALSE(before.empty());
  ASSERT_EQ(in.Process(&r), kFdOk);  // the same frame: nothing moved
  for (int i = 0; i < d->kept; ++i) {
    bool near = false;
    // The patches opened around earlier hits reach about 8 pixels from their corners, and Refine
    // can move on by a tenth of the group's size. The 40 pixels leave room for both.
    for (const FdHitBox& b : before) near |= std::abs(d->list_a[i].x - b.x) <= 40 && std::abs(d->list_a[i].y - b.y) <= 40;
    EXPECT_TRUE(near) << i;
  }
}

TEST_F(Detect, AdaptiveFilterNarrowsThenRuleChangeRestores) {
  FdInstance in(480, 320);
  Ready(in);
  ASSERT_EQ(in.Param(FD_PARAM_ADAPT, 1), kFdOk);
  ASSERT_EQ(in.Param(FD_PARAM_ADAPT_PEAK, 100), kFdOk);
  ASSERT_EQ(in.Param(FD_PARAM_ADAPT_MARGIN, 100), kFdOk);
  TrueBox t;
  in.Load(FaceScene(astro, camera, 480, 320, 180, 90, 110, &t));
  FdDetector* d = in.h->det;
  FdResult r{};
  int frames = 0;
  // Several frames are needed, because the counts build up and the range is updated before each
  // scan. If the peak grew by 30 a frame, the fifth call would store a candidate at 120 and the
  // ninth, at 240, would confirm it. The limit of 200 ends the loop if that never happens.
  while (d->adapt.state != 2 && frames < 200) {
    ASSERT_EQ(in.Process(&r), kFdOk);
    ++frames;
  }
  ASSERT_EQ(d->adapt.state, 2) << "never confirmed";
  EXPECT_LT(d->adapt.min_w, 110);
  EXPECT_GT(d->adapt.max_w, 80);
  ASSERT_EQ(in.Process(&r), kFdOk);
  EXPECT_GT(Best(r, t, 480, 320), 0.5) << "the adapted range still covers the face";
  FdRuleList l = OneRule(RegionRule(1, kWhole));
  ASSERT_EQ(in.Set(FD_KEY_RULES, &l, sizeof(l)), kFdOk);
  // New rules must drop both the learned range and the counts behind it; otherwise the old sizes
  // would soon be confirmed again. hist[5] counts the 59-pixel windows.
  EXPECT_EQ(d->adapt.state, 0);
  EXPECT_EQ(d->hist[5], 0u);
}

TEST_F(Detect, NoFaceNoResult) {
  FdInstance in(352, 288);
  Ready(in);
  std::memset(in.data, 128, 352 * 288);
  FdResult r{};
  ASSERT_EQ(in.Process(&r), kFdOk);
  EXPECT_EQ(r.face_count, 0);
  // Stricter than an empty result: not a single hit was raised, so nothing was merely filtered out
  // by grouping.
  EXPECT_EQ(in.h->det->kept, 0);
}

}  // namespace

namespace {

// A one-classifier model that passes every window.
std::vector<int32_t> PassAll() {
  // The window stays 24 x 24, so the sizes scanned still match the table that FdDetectorInit
  // builds from 24.
  std::vector<int32_t> m = {1, 24, 24};
  for (int b = 0; b < 8; ++b) m.push_back(-1);  // every code set
  for (int32_t v : {0, 1 << 20, INT32_MIN, 0, 0, 8, 8, 0}) m.push_back(v);
  return m;
}

uint32_t g_hits = 0;
// Keeps the value in a global, as a plain function pointer cannot carry the test's own state.
void CountHits(void* block, uint32_t, uint32_t) { g_hits = static_cast<FdCallbackBlock*>(block)->value; }

TEST(DetectGrid, PyramidGridAndTheHitCap) {
  FdInstance in(480, 320);
  ASSERT_NE(in.h, nullptr);
  FdRuleList l = OneRule(RegionRule(1, kWhole));
  ASSERT_EQ(in.Set(FD_KEY_RULES, &l, sizeof(l)), kFdOk);
  ASSERT_EQ(in.Param(FD_PARAM_TRACKING, 0), kFdOk);
  const std::vector<int32_t> m = PassAll();
  // Swaps the primary cascade after setup. With a single classifier, passing it is passing the
  // whole cascade, which FdScan tests before its skipping branches, so each grid position yields
  // one hit.
  ASSERT_TRUE(LbpCascadeLoad(&in.h->det->primary, m.data(), m.size()));
  FdCallbackCfg cb{1, 0, CountHits};
  ASSERT_EQ(in.Set(FD_KEY_CALLBACK, &cb, sizeof(cb)), kFdOk);
  ASSERT_EQ(in.Param(FD_PARAM_CALLBACK, 1), kFdOk);
  std::memset(in.data, 100, 480 * 320);
  FdResult r{};
  ASSERT_EQ(in.Process(&r), kFdOk);
  const FdDetector* d = in.h->det;
  // Search rectangle 0..479 x 0..319: at 24 pixels, i < (479 - 24) / 3 and j < (319 - 24) / 3.
  EXPECT_EQ(d->hist[1], 151u * 98u);
  // (479 - 30) / 3 is 149 and (319 - 30) / 3 is 96 in whole numbers. The scale of 1.25 is still
  // below the minimum grid of 3, so the step has not grown yet.
  EXPECT_EQ(d->hist[2], uint32_t((449 / 3) * (289 / 3))) << "30-pixel windows, still a 3-pixel grid";
  EXPECT_EQ(d->list_a[0].w, 24);
  EXPECT_EQ(d->list_a[1].x - d->list_a[0].x, 3);
  // The counter runs past the list's capacity while kept is cut to it; the histogram checks above
  // depend on the uncapped counter.
  EXPECT_GT(d->count_a, kFdMaxHits);
  EXPECT_EQ(d->kept, kFdMaxHits);
  EXPECT_EQ(g_hits, uint32_t(kFdMaxHits)) << "the callback count is the kept hits";
  // Sizes 24, 30, 38, 47, ... up to the largest window that fits the rectangle.
  int last = 0;
  // The size after 279 would be 349, above the 319 available, so FdScan stops there and the later
  // bins stay 0.
  for (int k = 1; k <= kFdScales; ++k) {
    if (d->hist[k] != 0) last = k;
  }
  EXPECT_EQ(d->size[last][1], 279) << "24 x 1.25^k while it fits the 319-pixel rectangle";
}

}  // namespace

namespace {

TEST(OverlapRemoval, LowerConfidenceGoesAndMarkedFacesStillCount) {
  // At 40 pixels wide, centres count as overlapping when less than 10 apart across. The chain has
  // centres at 120, 128 and 136: neighbours are 8 apart, the outer two 16. The second case has
  // equal confidences, where the later face goes.
  struct Case {
    const char* what;
    std::vector<FdGroupFace> faces;
    std::vector<double> conf;
    std::vector<int> kept_x;
  } cases[] = {
      {"same centre, lower first", {{100, 100, 40, 40, 5}, {104, 104, 32, 32, 5}}, {0.3, 0.5}, {104}},
      {"same centre, equal", {{100, 100, 40, 40, 5}, {104, 104, 32, 32, 5}}, {0.5, 0.5}, {100}},
      {"apart", {{100, 100, 40, 40, 5}, {150, 100, 40, 40, 5}}, {0.3, 0.5}, {100, 150}},
      // A-B and B-C overlap, A-C do not: B is marked by A, then still marks C.
      {"chain", {{100, 100, 40, 40, 5}, {108, 100, 40, 40, 5}, {116, 100, 40, 40, 5}}, {0.9, 0.5, 0.3}, {100}},
  };
  for (Case& c : cases) {
    // Needs one entry per face, and the largest case has three. It can stay uninitialised, because
    // FdRemoveOverlaps clears the entries it uses.
    uint8_t marks[8];
    const int n = FdRemoveOverlaps(c.faces.data(), int(c.faces.size()), c.conf.data(), marks);
    ASSERT_EQ(n, int(c.kept_x.size())) << c.what;
    for (int i = 0; i < n; ++i) EXPECT_EQ(c.faces[size_t(i)].x, c.kept_x[size_t(i)]) << c.what;
  }
}

}  // namespace
