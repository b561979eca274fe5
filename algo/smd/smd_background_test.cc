/*
 * Checks the picture conversion through a full SmdFixture, and the two models through TinyModel,
 * which calls SmdUpdateModels on a few pixels with chosen grey and log values. The expected
 * numbers follow from the fixed-point steps, so a change to the age limit, the variance bounds or
 * the rounding shows up here.
 */
#include "algo/smd/smd_background.h"

#include <gtest/gtest.h>

#include <vector>

#include "algo/smd/smd_test_util.h"

namespace {

TEST(SmdBackground, ConstantPictureConvertsTo174Or102) {
  // On a flat picture a pixel equals its 5 x 5 mean, so the log terms cancel and only the offset
  // times the scale is left, whatever the grey level.
  for (auto [contrast_level, expect] : {std::pair{0, 174}, {1, 102}}) {
    SmdFixture f;
    ASSERT_EQ(f.SetParam(4, contrast_level), kSmdOk);
    std::vector<uint8_t> grey(160 * 120, 123);
    for (int n = 0; n < 3; ++n) {
      ASSERT_EQ(f.Process(grey.data()), kSmdOk);
      const SmdBackground* bg = f.handle->bg;
      EXPECT_EQ(bg->raw_count, 0u);
      for (int i = 0; i < 160 * 120; ++i) ASSERT_EQ(bg->log_mask[i], 0) << i;
    }
    const uint8_t* np = f.handle->bg->logpic;
    EXPECT_EQ(np[60 * 160 + 80], expect);
    EXPECT_EQ(np[2 * 160 + 2], expect);
    EXPECT_EQ(np[157 + 117 * 160], expect);
    EXPECT_EQ(np[1 * 160 + 50], 0);   // the two-pixel frame stays 0
    EXPECT_EQ(np[60 * 160 + 158], 0);
  }
}

TEST(SmdBackground, LogThreshold) {
  EXPECT_EQ(SmdLogThreshold(16), 19);
  EXPECT_EQ(SmdLogThreshold(9), 10);
  EXPECT_EQ(SmdLogThreshold(1), 1);
}

// A small model driven directly: 4 x 4 pixels, every pixel the same value.
struct TinyModel {
  static constexpr int kN = 16;
  SmdBackground bg{};
  // Left unset on purpose: bg.n starts at 0, so the first Frame call fills both models from its
  // own input.
  int16_t rm[kN], rv[kN], lm[kN], lv[kN];
  uint16_t rg[kN], lg[kN];
  uint8_t logpic[kN] = {}, raw_mask[kN], log_mask[kN];
  SmdSettings s{};
  TinyModel() {
    bg.raw = {rm, rv, rg};
    bg.logm = {lm, lv, lg};
    bg.logpic = logpic;
    bg.raw_mask = raw_mask;
    bg.log_mask = log_mask;
    s.k = 16;
    s.age_step = 4;
    s.var_factor = 1;
  }
  // Writes logpic directly, because SmdConvert gives all zeros for a picture under 5 x 5.
  // Advancing n is the caller's job, done here up to the end of warm-up.
  void Frame(uint8_t grey, uint8_t logv) {
    std::vector<uint8_t> g(kN, grey);
    for (uint8_t& v : logpic) v = logv;
    SmdUpdateModels(&bg, s, g.data(), 4, 4);
    if (bg.n < kSmdWarmupFrames) ++bg.n;
  }
};

TEST(SmdBackground, StepIsAbsorbedAfter188Frames) {
  TinyModel m;
  for (int i = 0; i < 150; ++i) m.Frame(50, 50);
  int fg_frames = 0;
  for (int i = 1; i <= 200; ++i) {
    m.Frame(200, 50);
    if (m.raw_mask[5]) {
      ++fg_frames;
    } else {
      EXPECT_EQ(i, 189);
      break;
    }
  }
  // Ages reach 187 * 4 = 748, then 188 * 4 = 752, which passes 750; frame 188 is still masked and
  // frame 189 matches the new mean.
  EXPECT_EQ(fg_frames, 188);
}

TEST(SmdBackground, VarianceStaysInRangeAndSettlesAt512) {
  TinyModel m;
  for (int i = 0; i < 400; ++i) {
    m.Frame(static_cast<uint8_t>(i % 7 == 0 ? 255 - i % 50 : 60), 100);
    for (int16_t v : m.rv) {
      ASSERT_GE(v, 512);
      ASSERT_LE(v, 18432);
    }
  }
  // With no difference left, v drops by v >> 7 a frame until the clamp holds it at 512.
  for (int i = 0; i < 400; ++i) m.Frame(60, 100);
  EXPECT_EQ(m.rv[0], 512);
}

TEST(SmdBackground, LogModelKeepsVarianceWithDefaultPair) {
  for (int factor : {1, 2}) {
    TinyModel m;
    m.s.var_factor = factor;
    for (int i = 0; i < 100; ++i) m.Frame(60, static_cast<uint8_t>(100 + (i & 1) * 2));
    const int16_t at_end = m.lv[0];
    for (int i = 0; i < 300; ++i) m.Frame(60, 100);
    if (factor == 1)
      EXPECT_EQ(m.lv[0], at_end);
    else
      EXPECT_EQ(m.lv[0], 512);
    EXPECT_EQ(m.rv[0], 512);  // the raw model always follows
  }
}

TEST(SmdBackground, WarmupRelearnsQuickly) {
  TinyModel m;
  m.Frame(50, 50);
  m.Frame(200, 50);  // foreground, age step 65535 / 2 resets the pixel at once
  EXPECT_EQ(m.raw_mask[0], 1);
  m.Frame(200, 50);
  EXPECT_EQ(m.raw_mask[0], 0);
}

}  // namespace
