/*
 * Checks the cascade from its model table up to the face score. The embedded model is compared
 * with known values and the cascade's XML file, while small hand-made models over flat or
 * bright-centred pictures make each pass or rejection predictable. Later tests run the real model
 * on a photograph whose brightness is moved to chosen values. Each cascade follows the same order:
 * load, weights where a score is wanted, prepare against a built integral image, evaluate. The
 * last test covers the maximum search on its own.
 */
#include "algo/facedet/lbp_cascade.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "algo/facedet/face_model.h"
#include "algo/facedet/fd_test_util.h"
#include "algo/facedet/lbp_detect.h"

namespace {

// The k-th <rect> of the cascade's feature list.
std::vector<int> XmlRect(int k) {
  // Searches the file as plain text and does not parse it. When the k-th entry is missing the
  // result stays at four times -1, which no valid rectangle equals, so the comparison fails
  // visibly.
  std::ifstream f(FD_CASCADE_XML);
  std::stringstream ss;
  ss << f.rdbuf();
  const std::string s = ss.str();
  size_t at = s.find("<features>");
  // Each search starts one character past the last hit; otherwise it would find the same tag
  // again.
  for (int i = 0; i <= k && at != std::string::npos; ++i) at = s.find("<rect>", at + 1);
  std::vector<int> r(4, -1);
  if (at == std::string::npos) return r;
  // Skips the six characters of the tag itself and reads the four numbers behind it.
  std::istringstream in(s.substr(at + 6, 40));
  for (int& v : r) in >> v;
  return r;
}

// Rounds halves away from zero, for either sign: -1.5 / kLbpOne becomes -2.
int32_t Fixed(double v) { return int32_t(std::copysign(std::floor(std::fabs(v) * kLbpOne + 0.5), v)); }

TEST(FaceModel, StageZeroMatchesTheTrainedCascade) {
  struct Tree {
    int32_t subset[8];
    double leaf0, leaf1;
    int feature;
  } trees[3] = {
      {{-67130709, -21569, -1426120013, -1275125205, -21585, -16385, 587145899, -24005},
       -0.6543210148811340, 0.8888888955116272, 46},
      {{-163512766, -769593758, -10027009, -262145, -514457854, -193593353, -524289, -1},
       -0.7739216089248657, 0.7278633713722229, 13},
      {{-363936790, -893203669, -1337948010, -136907894, 1088782736, -134217726, -741544961, -1590337},
       -0.7068563103675842, 0.6761534214019775, 2},
  };
  const double stage_threshold = -0.7520892024040222;
  const int32_t* w = face_model_data;
  // 2089 words: the header, 139 classifiers of 15 words and the trailer.
  ASSERT_EQ(face_model_data_words, 3u + 15u * 139u + 1u);
  EXPECT_EQ(w[0], 139);
  EXPECT_EQ(w[1], 24);
  EXPECT_EQ(w[2], 24);
  for (int k = 0; k < 3; ++k) {
    const int32_t* rec = w + 3 + 11 * k;
    for (int b = 0; b < 8; ++b) EXPECT_EQ(rec[b], trees[k].subset[b]) << k << " " << b;
    EXPECT_EQ(rec[8], Fixed(trees[k].leaf1)) << "leaf-if-clear is the second leaf";
    EXPECT_EQ(rec[9], Fixed(trees[k].leaf0)) << "leaf-if-set is the first leaf";
    // Only the third classifier ends the stage and carries a threshold. The scaled threshold is
    // about -788622.7, its ceiling -788622, and the table stores one less because the loader adds
    // 1 again. A sum is thus rejected exactly when it is below the real threshold.
    EXPECT_EQ(rec[10], k == 2 ? int32_t(std::ceil(stage_threshold * kLbpOne)) - 1 : INT32_MIN);
    const int32_t* rect = w + 3 + 11 * 139 + 4 * k;
    const std::vector<int> want = XmlRect(trees[k].feature);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(rect[c], want[c]) << k;
  }
  EXPECT_EQ(w[face_model_data_words - 1], 1) << "stage-wise trailer";
  // The check model is the same table, so what is verified above holds for both.
  EXPECT_EQ(0, std::memcmp(face_model_data, face_model_data_chk, 4 * face_model_data_words));
}

// A hand-made model of n classifiers over 8-pixel blocks at (0, 0).
std::vector<int32_t> TinyModel(int n, uint32_t bit_word7, int32_t thr, int32_t trailer) {
  std::vector<int32_t> m = {n, 24, 24};
  for (int k = 0; k < n; ++k) {
    // The eighth word covers codes 224 to 255, so these seven zero words send all lower codes to
    // the clear leaf.
    for (int b = 0; b < 7; ++b) m.push_back(0);
    m.push_back(int32_t(bit_word7));
    m.push_back(-kLbpOne);  // clear
    m.push_back(kLbpOne);   // set
    m.push_back(thr);
  }
  for (int k = 0; k < n; ++k) {
    for (int32_t v : {0, 0, 8, 8}) m.push_back(v);
  }
  m.push_back(trailer);
  return m;
}

// A picture of one grey value that owns its pixels and sums. The integral stays zero until Build,
// which has to run again after pixels change. View only points into the vectors and must not
// outlive the plane.
struct Plane {
  int w, h;
  std::vector<uint8_t> pix;
  std::vector<int32_t> integral;
  Plane(int w_, int h_, uint8_t v) : w(w_), h(h_), pix(size_t(w_) * h_, v), integral(size_t(w_ + 1) * (h_ + 1)) {}
  void Build() { LbpIntegral(pix.data(), w, h, integral.data()); }
  LbpPlane View() const { return {pix.data(), integral.data(), w, h}; }
};

TEST(LbpCascade, IntegralImage) {
  Plane p(4, 3, 0);
  // Pixels are 1 to 12 row by row, so the middle columns of the lower two rows hold 6, 7, 10 and
  // 11.
  for (int i = 0; i < 12; ++i) p.pix[size_t(i)] = uint8_t(i + 1);
  p.Build();
  EXPECT_EQ(p.integral[0], 0);
  EXPECT_EQ(p.integral[5 * 3 + 4], 78);  // everything
  EXPECT_EQ(LbpBoxSum(p.View(), 1, 1, 3, 3), 6 + 7 + 10 + 11);
}

TEST(LbpCascade, EqualSumsSetTheBitAndRejectionCountsStages) {
  // Bit 255 only: the code 0xFF (all blocks at least the centre) takes leaf-if-set.
  std::vector<int32_t> m = TinyModel(5, 0x80000000u, 0, 0);
  // Static storage keeps this large structure off the stack.
  static LbpCascade c;
  ASSERT_TRUE(LbpCascadeLoad(&c, m.data(), m.size()));
  Plane flat(32, 32, 90);
  flat.Build();
  LbpPrepare(&c, 0, 1.0, flat.integral.data(), 33);
  // A flat picture takes the set leaf five times. The sum rises from 1 and never falls below the
  // loaded threshold, so all five pass.
  EXPECT_EQ(LbpStagesPassed(c.prep[0], 0, c.n), 5) << "equal sums count as at least the centre";
  Plane spot(32, 32, 90);
  for (int y = 8; y < 16; ++y)
    for (int x = 8; x < 16; ++x) spot.pix[size_t(y) * 32 + size_t(x)] = 200;
  spot.Build();
  LbpPrepare(&c, 0, 1.0, spot.integral.data(), 33);
  // All neighbours are darker than the centre, so the code is 0 and the clear leaf's -1 rejects at
  // once.
  EXPECT_EQ(LbpStagesPassed(c.prep[0], 0, c.n), 0) << "a bright centre clears every bit";
}

TEST(LbpCascade, StageRestartOnlyAfterThresholds) {
  // Each classifier adds -1 on a bright-centre window; thresholds at -1.5 on classifiers
  // that carry one. Soft cascade: the second classifier's sum -2 rejects it. Stage-wise
  // with a threshold on every classifier the sum restarts and all pass.
  const int32_t thr = -3 * kLbpOne / 2 - 1;
  Plane spot(32, 32, 90);
  for (int y = 8; y < 16; ++y)
    for (int x = 8; x < 16; ++x) spot.pix[size_t(y) * 32 + size_t(x)] = 200;
  spot.Build();
  static LbpCascade c;
  // The loader adds 1 to thr, which makes the limit exactly -1.5. The first sum, -1, passes, and
  // the second, -2, does not.
  std::vector<int32_t> soft = TinyModel(4, 0x80000000u, thr, 0);
  ASSERT_TRUE(LbpCascadeLoad(&c, soft.data(), soft.size()));
  LbpPrepare(&c, 0, 1.0, spot.integral.data(), 33);
  EXPECT_EQ(LbpStagesPassed(c.prep[0], 0, c.n), 1);
  std::vector<int32_t> staged = TinyModel(4, 0x80000000u, thr, 1);
  ASSERT_TRUE(LbpCascadeLoad(&c, staged.data(), staged.size()));
  LbpPrepare(&c, 0, 1.0, spot.integral.data(), 33);
  // Starting again at 0 after each classifier, the sum is -1 every time and stays above -1.5.
  EXPECT_EQ(LbpStagesPassed(c.prep[0], 0, c.n), 4);
  // INT32_MIN thresholds never reject and do not restart.
  std::vector<int32_t> never = TinyModel(4, 0x80000000u, INT32_MIN, 1);
  ASSERT_TRUE(LbpCascadeLoad(&c, never.data(), never.size()));
  // The trailer asks for stages, but a classifier without a threshold still does not restart the
  // sum.
  EXPECT_EQ(c.prep[0].cls[0].restart, 0);
  LbpPrepare(&c, 0, 1.0, spot.integral.data(), 33);
  EXPECT_EQ(LbpStagesPassed(c.prep[0], 0, c.n), 4);
}

TEST(LbpCascade, MalformedTablesAreRefused) {
  static LbpCascade c;
  std::vector<int32_t> m = TinyModel(2, 0, 0, 0);
  // Two classifiers need 33 words.
  EXPECT_FALSE(LbpCascadeLoad(&c, m.data(), 10)) << "short table";
  // One more than kLbpMaxClassifiers.
  m[0] = 557;
  EXPECT_FALSE(LbpCascadeLoad(&c, m.data(), m.size()));
  // The count is valid again, so the next refusal can only come from the rectangle.
  m[0] = 2;
  m[3 + 22 + 2] = 0;  // a rectangle of width 0
  EXPECT_FALSE(LbpCascadeLoad(&c, m.data(), m.size()));
}

TEST(LbpCascade, PreparedBlockSizes) {
  std::vector<int32_t> m = TinyModel(1, 0, 0, 0);
  m[3 + 11 + 0] = 2;  // x
  m[3 + 11 + 2] = 5;  // w
  static LbpCascade c;
  ASSERT_TRUE(LbpCascadeLoad(&c, m.data(), m.size()));
  // The sums are never built because this test looks only at pointers and steps, not at what they
  // point to.
  Plane p(64, 64, 0);
  LbpPrepare(&c, 0, 1.0, p.integral.data(), 65);
  EXPECT_EQ(c.prep[0].cls[0].step_x, 5);
  EXPECT_EQ(c.prep[0].cls[0].step_y, 8 * 65);
  LbpPrepare(&c, 0, 1.25, p.integral.data(), 65);
  EXPECT_EQ(c.prep[0].cls[0].step_x, 6);  // (81920 x 5 + 32768) >> 16
  EXPECT_EQ(c.prep[0].cls[0].step_y, 10 * 65);
  EXPECT_EQ(c.prep[0].cls[0].cell - p.integral.data(), 2);  // (81920 x 2) >> 16
  // Origin 2 plus three blocks of 6: the furthest column a window reads is 20.
  EXPECT_EQ(c.prep[0].reach_x, 2 + 18);
}

TEST(LbpCascade, WeightsAreNormalisedExponentials) {
  static LbpCascade c;
  ASSERT_TRUE(LbpCascadeLoad(&c, face_model_data_chk, face_model_data_words));
  LbpCascadeWeights(&c);
  double best_path = 0;
  for (int k = 0; k < c.n; ++k) best_path += std::max(c.weight_set[k], c.weight_clear[k]);
  // Each weight is off by at most half a unit, so n units leave room for all of them.
  EXPECT_NEAR(best_path, kLbpOne, c.n);  // rounding of each weight
  const double ea = std::exp(c.prep[0].cls[0].leaf_clear / double(kLbpOne));
  const double eb = std::exp(c.prep[0].cls[0].leaf_set / double(kLbpOne));
  // The common divisor cancels out, leaving the ratio of the two exponentials.
  EXPECT_NEAR(double(c.weight_set[0]) / c.weight_clear[0], eb / ea, 1e-3);
}

struct FaceFigures : ::testing::Test {
  // One cascade shared by the tests of this fixture; SetUp loads it afresh before each of them.
  static LbpCascade chk;
  GreyPic face;
  void SetUp() override {
    ASSERT_TRUE(LbpCascadeLoad(&chk, face_model_data_chk, face_model_data_words));
    LbpCascadeWeights(&chk);
    face = LoadPgm("astronaut");
    ASSERT_EQ(face.w, 512);
  }
  // The astronaut's face at 96 pixels in a 160 x 160 picture, its mean moved to `mean`.
  Plane Face(double mean) {
    GreyPic g = Resample(face, 150, 40, 150, 150, 160, 160);
    double sum = 0;
    // Columns and rows 42 to 117 are the inner box that the face score measures for a 96 pixel box
    // at (32, 32), so its brightness lands close to the requested mean.
    for (int y = 42; y < 118; ++y)
      for (int x = 42; x < 118; ++x) sum += g.at(x, y);
    const double m0 = sum / (76.0 * 76.0);
    // Contrast lowered so that no pixel clips.
    Plane p(160, 160, 0);
    for (size_t i = 0; i < p.pix.size(); ++i) {
      p.pix[i] = uint8_t(std::clamp(mean + (g.pix[i] - m0) * 0.2 + 0.5, 0.0, 255.0));
    }
    p.Build();
    return p;
  }
};
LbpCascade FaceFigures::chk;

TEST_F(FaceFigures, ConfidenceNeighbourFactorAndEdge) {
  Plane p = Face(110);
  const double c121 = LbpConfidence(&chk, p.View(), 32, 32, 96, 96, 121);
  EXPECT_GT(c121, 0.0);
  EXPECT_LE(c121, 1.0);
  // Neighbours above 121 add nothing more.
  EXPECT_DOUBLE_EQ(LbpConfidence(&chk, p.View(), 32, 32, 96, 96, 200), c121);
  // The count enters as a square root: 2 for four neighbours against 11 for 121.
  EXPECT_NEAR(LbpConfidence(&chk, p.View(), 32, 32, 96, 96, 4) / c121, 2.0 / 11.0, 1e-9);
  EXPECT_EQ(LbpConfidence(&chk, p.View(), 64, 32, 96, 96, 121), 0.0) << "x + w = width";
  // Starts at -1 to show that a refused box still writes 0.
  int percent = -1;
  EXPECT_EQ(LbpFaceScore(&chk, p.View(), 64, 32, 96, 96, 121, 100, &percent), 0.0);
  EXPECT_EQ(percent, 0);
}

TEST_F(FaceFigures, BrightnessFactor) {
  // A sharpness threshold of 0.01 keeps the sharpness out of the figure.
  struct Case {
    double mean, keep;
  } cases[] = {{40, 0.8}, {175, 0.5}, {100, 1.0}, {200, 0.0}};
  for (const Case& c : cases) {
    Plane p = Face(c.mean);
    // The inner-box mean the score sees.
    const int x1 = int(32 + 9.6 + 0.5), x2 = int(32 + 86.4 + 0.5);
    // Measured on the finished picture, since rounding to whole grey values shifts the mean a
    // little from the one requested.
    const double f = double(LbpBoxSum(p.View(), x1, x1, x2, x2)) / double((x2 - x1) * (x2 - x1));
    const double e = LbpConfidence(&chk, p.View(), 32, 32, 96, 96, 10);
    int percent = 0;
    const double s = LbpFaceScore(&chk, p.View(), 32, 32, 96, 96, 10, 1, &percent);
    double want = e;
    if (f < 50) want = e * f / 50;
    else if (f >= 200) want = 0;
    else if (f > 150) want = e * (200 - f) / 50;
    EXPECT_NEAR(s, want, 1e-9) << c.mean;
    // The ramps are 50 grey levels long, so 0.06 allows the mean to be off by about 3.
    EXPECT_NEAR(want / e, c.keep, 0.06) << c.mean;
    EXPECT_EQ(percent, int(e * 100 + 0.5));
  }
}

TEST_F(FaceFigures, SharpnessThresholdLowersTheScore) {
  Plane p = Face(110);
  int percent = 0;
  const double loose = LbpFaceScore(&chk, p.View(), 32, 32, 96, 96, 10, 1, &percent);
  // The parameter is in hundredths, so the threshold is 1000 here against 0.01 before, and the
  // score shrinks in proportion to the measured sharpness.
  const double strict = LbpFaceScore(&chk, p.View(), 32, 32, 96, 96, 10, 100000, &percent);
  EXPECT_GT(loose, 0.0);
  EXPECT_LT(strict, loose / 10);
}

TEST(MaxLoc, FirstOccurrence) {
  // The maximum 9 stands at index 1 and 3, and the earlier one has to win.
  const int32_t a[] = {3, 9, 2, 9, -1};
  int32_t m = 0;
  int i = -1;
  FD_get_max_loc(a, 5, &m, &i);
  EXPECT_EQ(m, 9);
  EXPECT_EQ(i, 1);
  // The statement runs in a child process, so the abort on an empty array does not end the test
  // program.
  EXPECT_DEATH(FD_get_max_loc(a, 0, &m, &i), "arr_len > 0");
}

}  // namespace
