/*
 * Feeds scripted detections to the face tracker and checks when tracks start, merge, end or find
 * no slot. The fixture takes the tracker out of a whole instance and calls FdTrackerStep directly,
 * so the tests themselves set the input, the integral image and, where it matters, the mask. A
 * test either sends a path of boxes and waits for a track, or writes track slots by hand and steps
 * from there. The last two tests do without the fixture: one checks the random generator, the
 * other runs pictures through the full library.
 */
#include "algo/facedet/fd_tracker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "algo/facedet/fd_test_util.h"

namespace {

constexpr int W = 480, H = 320;

// The tracker of a real instance, fed scripted detections on a flat picture.
struct Tracker : ::testing::Test {
  // Owns the tracker that t points into, so t is only good for as long as this instance lives.
  std::unique_ptr<FdInstance> in = std::make_unique<FdInstance>(W, H);
  FdTracker* t = nullptr;
  void SetUp() override {
    ASSERT_NE(in->h, nullptr);
    FdRuleList l = OneRule(RegionRule(1, kWhole));
    ASSERT_EQ(in->Set(FD_KEY_RULES, &l, sizeof(l)), kFdOk);
    t = in->h->tracker;
    std::memset(in->data, 90, W * H);
    // Step runs no detection pass, so the integral image the tracker reads has to be filled here.
    LbpIntegral(in->data, W, H, in->h->det->integral);
  }
  void Step(std::vector<FdBox16> dets) {
    // Clearing the whole input drops the match states left by the previous frame. A test may pass
    // at most kFdTrackInputs boxes.
    std::memset(&t->input, 0, sizeof(t->input));
    for (size_t i = 0; i < dets.size(); ++i) {
      t->input.box[i] = dets[i];
      t->input.neighbours[i] = 5;
      t->input.state[i] = 1;
    }
    t->input.count = int32_t(dets.size());
    FdTrackerStep(t, in->data);
  }
  int Active() const {
    int n = 0;
    for (const FdTrack& tr : t->track) n += tr.active != 0;
    return n;
  }
  // Frames fed until the first track appears (-1 when none in `frames`).
  int FirstTrack(const std::vector<FdBox16>& path) {
    // The result is a zero-based index: 3 means the track appeared with the fourth detection.
    for (size_t f = 0; f < path.size(); ++f) {
      Step({path[f]});
      if (Active() > 0) return int(f);
    }
    return -1;
  }
};

// About 4 pixels a frame on a curve, with a pixel of jitter.
std::vector<FdBox16> Curve(int frames, int x0 = 100, int y0 = 100) {
  std::vector<FdBox16> p;
  for (int f = 0; f < frames; ++f) {
    const double a = f * 0.09;
    // Runs -1, 0, 1 and repeats, which keeps the points of a chain off a perfect line.
    const int jitter = (f * 7 % 3) - 1;
    p.push_back({int16_t(x0 + 40 * std::sin(a) + jitter), int16_t(y0 + 40 * (1 - std::cos(a)) + f), 60, 60});
  }
  return p;
}

TEST_F(Tracker, StillOrStraightEvenPathsNeverStartATrack) {
  std::vector<FdBox16> still(20, FdBox16{200, 150, 60, 60});
  EXPECT_EQ(FirstTrack(still), -1);
  std::vector<FdBox16> straight;
  for (int f = 0; f < 20; ++f) straight.push_back({int16_t(100 + 4 * f), int16_t(100 + 2 * f), 60, 60});
  EXPECT_EQ(FirstTrack(straight), -1) << "error 0 is not above 0.01";
}

TEST_F(Tracker, MovingJitteryPathStartsATrackAtTheFourthDetectionAtTheEarliest) {
  const int f = FirstTrack(Curve(12));
  EXPECT_GE(f, 3);
  EXPECT_LE(f, 6);
  ASSERT_EQ(Active(), 1);
  const FdTrack& tr = t->track[0];
  EXPECT_EQ(tr.id, 1u);
  EXPECT_NE(tr.head, tr.tail) << "the chain's centres fill the ring";
}

TEST_F(Tracker, DisplacementThresholdFollowsParameterTwo) {
  const std::vector<FdBox16> small = {{100, 100, 60, 60}, {101, 101, 60, 60}, {103, 101, 60, 60},
                                      {104, 103, 60, 60}, {104, 103, 60, 60}};
  EXPECT_EQ(FirstTrack(small), -1) << "moves 5 pixels, D = 10";
  in = std::make_unique<FdInstance>(W, H);
  // Binds t to the new instance's tracker and sets the rules again; the old pointer went away with
  // the old instance.
  SetUp();
  ASSERT_EQ(in->Param(FD_PARAM_MIN_DISPLACEMENT, 5), kFdOk);  // D = 0
  // Index 2 is the third detection, so three are enough once no displacement is demanded.
  EXPECT_EQ(FirstTrack(small), 2);
}

TEST_F(Tracker, ChainFitAndOverlap) {
  // Newest first: each step back in time lowers x by 2 and raises y by 1, hence the slopes -2 and
  // 1.
  const FdBox16 line[4] = {{10, 20, 0, 0}, {8, 21, 0, 0}, {6, 22, 0, 0}, {4, 23, 0, 0}};
  double bx = 0, by = 0;
  EXPECT_NEAR(FdChainFit(line, 4, &bx, &by), 0.0, 1e-12);
  EXPECT_NEAR(bx, -2.0, 1e-12);  // t = 0 is the newest
  EXPECT_NEAR(by, 1.0, 1e-12);
  const FdBox16 bent[3] = {{10, 0, 0, 0}, {8, 0, 0, 0}, {7, 0, 0, 0}};
  // The fitted x values are 9.833, 8.333 and 6.833, so the residuals are 1/6, -1/3 and 1/6. Their
  // squares add up to 1/6, and divided by 3 points that is 1/18.
  EXPECT_NEAR(FdChainFit(bent, 3, &bx, &by), 1.0 / 18.0, 1e-9);
  // Boxes are given by their centres: 40..60 and 50..70 share 10 x 20 = 200 of 20 x 20 = 400.
  EXPECT_DOUBLE_EQ(FdOverlap({50, 50, 20, 20}, {60, 50, 20, 20}), 0.5);
  EXPECT_DOUBLE_EQ(FdOverlap({50, 50, 20, 20}, {80, 50, 20, 20}), 0.0);
}

TEST_F(Tracker, NoFreeSlotDropsTheChain) {
  for (int i = 0; i < kFdTracks; ++i) {
    FdTrack& tr = t->track[i];
    tr.active = 1;
    tr.id = 1000 + uint32_t(i);
    // Three rows of ten boxes, 44 and 40 pixels apart and 30 wide, so no two overlap and each
    // stays clear of the curve fed below.
    tr.box = {int16_t(20 + (i % 10) * 44), int16_t(200 + (i / 10) * 40), 30, 30};
    tr.weight = 1.0f;
    for (FdParticle& p : tr.p) p = {tr.box, 0, 0, 1.0f};
  }
  // Each track is held by a detection of its own, so all stay active and matched.
  const uint32_t next = t->next_id;
  // The same kind of curve starts a track within seven frames when a slot is free, so ten frames
  // give the chain ample time.
  for (const FdBox16& b : Curve(10)) {
    std::vector<FdBox16> dets;
    for (const FdTrack& tr : t->track) dets.push_back(tr.box);
    dets.push_back(b);
    Step(dets);
    ASSERT_EQ(Active(), kFdTracks);
  }
  EXPECT_EQ(t->next_id, next) << "no track was made";
}

TEST_F(Tracker, LeavingTheMaskSixTimesEndsATrack) {
  FdBox16 at{200, 150, 60, 60};
  FdTrack& tr = t->track[0];
  tr.active = 1;
  tr.id = 9;
  tr.box = at;
  for (FdParticle& p : tr.p) p = {at, 0, 0, 1.0f};
  uint8_t* mask = in->h->det->mask;
  int frames = 0;
  // k = 0, 2, 4, 6, 8 and 10 are the frames outside, so the sixth of them is the eleventh frame. A
  // counter that restarted on the frames inside would let the track outlive the loop.
  for (int k = 0; k < 12 && tr.active; ++k) {
    std::memset(mask, k % 2 ? 1 : 0, W * H);  // outside on every other frame
    Step({at});                                 // matched: the box snaps back every frame
    ++frames;
  }
  EXPECT_EQ(tr.active, 0);
  EXPECT_EQ(frames, 11) << "the sixth frame outside, not consecutive";
}

TEST_F(Tracker, DuplicatesMergeIntoTheEarlierSlotUnderANewId) {
  const FdBox16 at{200, 150, 60, 60};
  for (int i : {0, 1}) {
    FdTrack& tr = t->track[i];
    tr.active = 1;
    tr.id = 5 + uint32_t(i);
    tr.box = at;
    for (FdParticle& p : tr.p) p = {at, 0, 0, 1.0f};
  }
  // Above both ids in use, so the merged track's id 7 can have come from neither of them.
  t->next_id = 7;
  Step({at});
  EXPECT_EQ(t->track[1].active, 0);
  ASSERT_EQ(t->track[0].active, 1);
  EXPECT_EQ(t->track[0].id, 7u);
  EXPECT_EQ(t->next_id, 8u);
}

TEST(TrackerRandom, MersenneVariantIsDeterministicAndUniform) {
  FdRandom a, b;
  FdRandomSeed(&a, 0);
  FdRandomSeed(&b, 0);
  EXPECT_EQ(a.mt[1], 1u);  // 1812433253 x (0 ^ 0) + 1
  double sum = 0;
  for (int i = 0; i < 2000; ++i) {
    const uint32_t x = FdRandomNext(&a);
    EXPECT_EQ(x, FdRandomNext(&b));
    sum += x * (1.0 / 4294967296.0);
  }
  // The mean of 2000 uniform values has a standard deviation of about 0.0065, so 0.03 leaves more
  // than four of them.
  EXPECT_NEAR(sum / 2000, 0.5, 0.03);
}

// The whole library on a moving face: one id that persists, confidence and score set;
// the face leaving gives one search record.
TEST(TrackerSequence, MovingFaceKeepsOneIdAndLeavesOneRecord) {
  const GreyPic astro = LoadPgm("astronaut"), camera = LoadPgm("camera");
  ASSERT_EQ(astro.w, 512);
  constexpr int SW = 352, SH = 288;
  FdInstance in(SW, SH);
  FdRuleList l = OneRule(RegionRule(1, kWhole));
  ASSERT_EQ(in.Set(FD_KEY_RULES, &l, sizeof(l)), kFdOk);
  std::set<uint32_t> ids;
  int tracked_frames = 0, scored = 0;
  uint32_t last_id = 0;
  int records = 0;
  uint32_t record_id = 0;
  for (int f = 0; f < 46; ++f) {
    // The last 16 frames show only the background, long enough for the track to end and its record
    // to come out.
    const bool present = f < 30;
    GreyPic g = present ? FaceScene(astro, camera, SW, SH, int(90 + 60 * std::sin(f * 0.08)),
                                    int(60 + 30 * (1 - std::cos(f * 0.08)) + f), 96)
                        : Resample(camera, 0, 0, 512, 512, SW, SH);
    in.Load(g);
    // Frames are 40 ms apart: frame 30 is stamped 1 s and 200 ms.
    in.img.time = {2016, 3, 2, 1, 0, 0, uint16_t(f / 25), uint16_t(f % 25 * 40)};
    FdResult r{};
    ASSERT_EQ(in.Process(&r, uint32_t(f)), kFdOk);
    for (int i = 0; i < r.face_count; ++i) {
      ids.insert(r.face[i].id);
      last_id = r.face[i].id;
      ++tracked_frames;
      if (r.face[i].score != kFdNoScore && r.face[i].confidence > 0) ++scored;
    }
    if (r.has_record) {
      ++records;
      // Copied bytewise because offset 22 is not aligned for a 32-bit read.
      std::memcpy(&record_id, r.record + 22, 4);
    }
  }
  ASSERT_GE(tracked_frames, 15);
  EXPECT_EQ(ids.size(), 1u) << "one id that persists";
  EXPECT_GT(scored, tracked_frames / 2);
  EXPECT_EQ(records, 1);
  EXPECT_EQ(record_id, last_id);
}

}  // namespace
