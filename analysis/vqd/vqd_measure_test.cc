// The three measures: their score arithmetic on given sums and histograms, and whole
// pictures through Process.
#include <gtest/gtest.h>

#include "analysis/vqd/vqd.h"
#include "analysis/vqd/vqd_detect.h"
#include "analysis/vqd/vqd_test_util.h"

namespace {

using vqdtest::Lib;
using vqdtest::Picture;

// The quoted A is d x 1,000 / s, or u x 660 / t where the first pair gives nothing usable. Rows
// sit on both sides of a branch limit: A = 490 gives 100 - 40 = 60 and A = 500 gives 76 - 16 = 60,
// so the two formulas meet there without a jump.
TEST(VqdMeasure, BlurScoreBranches) {
  struct Case {
    vqd::BlurSums m;
    uint32_t level, score;
  };
  // Each row lists s, d, t, u, then level and expected score. The rows with A = 0 show what the
  // level changes: level 2 answers 100 at once, while levels 3 and 4 go on to t and u.
  const Case cases[] = {
      {{0, 0, 0, 0}, 2, 100},               // nothing kept
      {{0, 0, 1024, 5000}, 3, 100},         // T at most 1,024
      {{0, 0, 2000, 3000}, 3, 43},          // A = 3,000 x 660 / 2,000 = 990
      {{2048, 5000, 2000, 3000}, 4, 43},    // S at most 2,048 counts as nothing
      {{5000, 9450, 0, 0}, 2, 100},         // low energy, small drop
      {{11501, 5000, 0, 0}, 2, 64},         // A = 434: 100 - 434 / 12
      {{5000, 10000, 0, 0}, 2, 35},         // A = 2,000: 50 - (2,000 >> 7)
      {{20000, 100000, 0, 0}, 2, 14},       // A = 5,000: 67,200 / 5,000 + 1
      {{20000, 10000, 0, 0}, 2, 60},        // A = 500: 76 - 500 / 30
      {{20000, 9800, 0, 0}, 2, 60},         // A = 490: 100 - 490 / 12
      {{20000, 10, 0, 0}, 2, 100},          // A = 0 at level 2
      {{20000, 10, 5000, 5000}, 4, 54},     // A = 0, then 5,000 x 660 / 5,000 = 660
      {{20000, 10, 50000, 10}, 3, 100},     // second A also 0
      // Products past 32 bits: 3,000,000 x 1,000 and 3,000,000 x 660.
      {{3000000, 3000000, 0, 0}, 2, 43},
      {{1000, 0, 3000000, 3000000}, 3, 54},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vqd::BlurScore(c.m, c.level), c.score)
        << c.m.s << " " << c.m.d << " " << c.m.t << " " << c.m.u << " level " << c.level;
}

TEST(VqdMeasure, BlurKeepsTheThreeLargestDropsEarlierBlocksWinningTies) {
  struct Case {
    std::vector<uint32_t> d;  // by block
    uint32_t blocks[3], ds[3];
  };
  // In the last row blocks 1, 2 and 0 fill the places first. Block 3 (1,200) replaces block 0,
  // block 4 (4,000) replaces block 3 but stays behind its equals, and block 5 (4,001) takes the
  // front and pushes block 4 out.
  const Case cases[] = {
      {{}, {0, 0, 0}, {0, 0, 0}},
      {{1023, 500, 1023}, {0, 0, 0}, {0, 0, 0}},  // below 1,024: ignored
      {{0, 1024}, {1, 0, 0}, {1024, 0, 0}},
      {{2000, 3000, 1500, 5000}, {3, 1, 0}, {5000, 3000, 2000}},
      {{2000, 2000, 2000, 2000}, {0, 1, 2}, {2000, 2000, 2000}},
      {{1100, 4000, 4000, 1200, 4000, 4001}, {5, 1, 2}, {4001, 4000, 4000}},
  };
  for (const Case& c : cases) {
    // The places must start at zero. An empty place then reads as block 0 with d = 0, so only d
    // tells it apart from a real block 0.
    vqd::BlurKept kept[3] = {};
    for (uint32_t i = 0; i < c.d.size(); ++i) vqd::KeepLargest(kept, i, c.d[i]);
    for (uint32_t k = 0; k < 3; ++k) {
      EXPECT_EQ(kept[k].block, c.blocks[k]) << c.d.size() << " place " << k;
      EXPECT_EQ(kept[k].d, c.ds[k]) << c.d.size() << " place " << k;
    }
  }
}

TEST(VqdMeasure, LumaScores) {
  struct Case {
    std::vector<std::pair<uint32_t, uint32_t>> bins;  // (value, count)
    uint32_t dark, bright;
  };
  // Row {100: 600, 160: 400} traced: the dark sum is 600 x 784 = 470,400, the bright one 400 x
  // 1,024 = 409,600, and the ratio 400 x 100 / 600 = 66. So (47,040,000 + 6,612,500 - 27,033,600)
  // / 6,612,500 = 4, halved to 2. The bright side comes out negative and is raised to 1.
  const Case cases[] = {
      {{{128, 1000}}, 1, 1},
      {{{24, 1000}}, 82, 1},   // (100 x 10,816 x 1,000 + r) / r >> 1, r = 6,612,500
      {{{235, 1000}}, 1, 87},
      {{{0, 500}, {255, 500}}, 1, 1},
      {{{16, 1}}, 95, 1},
      // A whole 1080p picture at 0: the sums and r = N x 13,225 / 2 pass 32 bits.
      {{{0, 1920 * 1080}}, 100, 1},
      {{{255, 1920 * 1080}}, 1, 100},
      {{{100, 600}, {160, 400}}, 2, 1},
      {{{60, 700}, {140, 300}}, 24, 1},
  };
  for (const Case& c : cases) {
    // Fresh zeroed bins for each row, because only the listed values are written.
    uint32_t h[256] = {};
    for (auto [v, n] : c.bins) h[v] = n;
    uint32_t dark = 0, bright = 0;
    vqd::LumaScores(h, &dark, &bright);
    EXPECT_EQ(dark, c.dark) << c.bins[0].first;
    EXPECT_EQ(bright, c.bright) << c.bins[0].first;
  }
}

// The expected 0 is kept for pictures without mid-tones, while a neutral picture that can be
// measured gets 1. Luma 40 falls on either side of that line depending on the level.
TEST(VqdMeasure, ChromaScore) {
  struct Case {
    const char* what;
    uint32_t yValue, r, g, b, level, score;
  };
  // 1,000 pixels of one luma value and one colour: c = 245 + 64 / 2 when the mid-tones
  // hold everything (u = 1,001).
  const Case cases[] = {
      {"grey", 128, 130, 130, 130, 2, 1},
      {"no mid-tones", 16, 130, 130, 130, 2, 0},
      {"dark level 2", 40, 130, 130, 130, 2, 0},
      {"dark level 3", 40, 130, 130, 130, 3, 1},
      {"spread 10", 128, 140, 130, 130, 2, 21},
      {"spread 30", 128, 160, 130, 130, 2, 45},
      {"spread 59", 128, 189, 130, 130, 2, 59},
      {"spread 100", 128, 200, 100, 150, 2, 69},
      {"spread 254", 128, 255, 0, 0, 2, 99},
  };
  for (const Case& c : cases) {
    uint32_t hy[256] = {}, h[3][256] = {};
    hy[c.yValue] = 1000;
    // Each colour plane has one filled bin, so the spread in the case names is the largest minus
    // the smallest of r, g and b: 200, 100, 150 gives 100.
    h[0][c.r] = h[1][c.g] = h[2][c.b] = 1000;
    const uint32_t* const rgb[3] = {h[0], h[1], h[2]};
    EXPECT_EQ(vqd::ChromaScore(hy, rgb, 1000, c.level), c.score) << c.what;
  }
}

struct Scores {
  int32_t rc;
  VqdScore s;
};

// Builds a new instance for each call, so no score or frame count carries over from one picture to
// the next. The default maximum of 1920 x 1088 covers every size passed in here.
Scores Diagnose(Picture& pic, uint32_t blurLevel = 2, VqdCreateParam cp = {1920, 1088, 7}) {
  Lib lib(cp);
  // EXPECT and not ASSERT, since the ASSERT macros return without a value and cannot be used in a
  // function that returns one.
  EXPECT_EQ(lib.rc, kVqdOk);
  lib.Set(VQD_P_BLUR_LEVEL, blurLevel);
  EXPECT_EQ(lib.Apply(), kVqdOk);
  VqdImage im = pic.Image();
  // Starts at zero, and Process writes scores only on success, so after a failure the scores read
  // 0 and rc tells why.
  Scores out{};
  out.rc = ZEVVQD_Process(lib.handle, &im, kVqdImageLen, &out.s, kVqdScoreLen);
  return out;
}

TEST(VqdPicture, FlatPictures) {
  struct Case {
    const char* what;
    uint32_t w, h;
    uint8_t y, u, v;
    uint32_t blur, chroma, dark, bright;
  };
  // A flat picture has no gradients, so blur ends at 100. The 80 x 80 picture leaves a 64 x 64
  // window inside the 8-sample border, just one block. Luma 16 gives dark 95 as in the histogram
  // test, (1,254,400 + 6,612) / 6,612 = 190 halved, and has no mid-tones, hence chroma 0.
  const Case cases[] = {
      {"grey", 352, 288, 128, 128, 128, 100, 1, 1, 1},
      {"grey 1080p", 1920, 1080, 128, 128, 128, 100, 1, 1, 1},
      {"grey smallest", 80, 80, 128, 128, 128, 100, 1, 1, 1},
      {"covered lens", 704, 576, 16, 128, 128, 100, 0, 95, 1},
  };
  for (const Case& c : cases) {
    Picture pic(c.w, c.h, c.y, c.u, c.v);
    const Scores r = Diagnose(pic);
    ASSERT_EQ(r.rc, kVqdOk) << c.what;
    EXPECT_EQ(r.s.blur, c.blur) << c.what;
    EXPECT_EQ(r.s.chroma, c.chroma) << c.what;
    EXPECT_EQ(r.s.lumaDark, c.dark) << c.what;
    EXPECT_EQ(r.s.lumaBright, c.bright) << c.what;
  }
}

// Expects the same 82 and 87 as the histogram rows with 1,000 samples: with a single value the
// sample count cancels out of the score, so picture size does not matter.
TEST(VqdPicture, DarkAndBrightPictures) {
  Picture dark(704, 576, 24), bright(704, 576, 235);
  const Scores d = Diagnose(dark), b = Diagnose(bright);
  EXPECT_EQ(d.s.lumaDark, 82u);
  EXPECT_EQ(d.s.lumaBright, 1u);
  EXPECT_EQ(b.s.lumaDark, 1u);
  EXPECT_EQ(b.s.lumaBright, 87u);
}

TEST(VqdPicture, BlurRisesAsDetailIsSmoothedAway) {
  for (uint32_t w : {704u, 1920u}) {
    const uint32_t h = w == 704 ? 576 : 1080;
    // Carries the previous radius's score, so each step must be strictly higher. Starting at 0
    // also demands a non-zero score for the sharp picture.
    uint32_t last = 0;
    for (uint32_t r : {0u, 2u, 4u}) {
      Picture pic(w, h);
      pic.Noise(2);
      if (r) pic.BoxBlur(r);
      const Scores s = Diagnose(pic, 4);
      ASSERT_EQ(s.rc, kVqdOk);
      if (r == 0) {
        EXPECT_LT(s.s.blur, 15u) << w;
      }
      EXPECT_GT(s.s.blur, last) << w << " radius " << r;
      last = s.s.blur;
    }
    EXPECT_GT(last, 25u) << w;
  }
}

// The 8 x 8 checkerboard holds one low frequency, which every pass weakens alike: its
// score stays low until a blur wide enough to flatten it.
TEST(VqdPicture, CheckerboardScoresLowUntilFlattened) {
  Picture sharp(704, 576), soft(704, 576);
  sharp.Checker();
  soft.Checker();
  soft.BoxBlur(8);
  EXPECT_LT(Diagnose(sharp, 4).s.blur, 40u);
  EXPECT_EQ(Diagnose(soft, 4).s.blur, 100u);
}

// A region 1,088 lines high: the blur measure uses its middle 1,024 lines only.
TEST(VqdPicture, BlurOfA1088LineRegionSkipsItsOuterLines) {
  struct Case {
    uint32_t firstRow, rows;
    bool seen;
  };
  // 1,088 - 1,024 = 64 lines are left out, 32 at each end: rows 0 to 31 and 1,056 to 1,087. The
  // two seen cases are the first and last rows of 64-line blocks inside the measured part.
  const Case cases[] = {{0, 32, false}, {1056, 32, false}, {32, 64, true}, {992, 64, true}};
  for (const Case& c : cases) {
    Picture pic(1920, 1088);
    Picture detail(1920, 1088);
    detail.Noise(2);
    // Only the chosen rows get noise; the rest stays flat.
    for (uint32_t y = c.firstRow; y < c.firstRow + c.rows; ++y)
      for (uint32_t x = 0; x < 1920; ++x) pic.Y(x, y) = detail.Y(x, y);
    Lib lib({1920, 1088, 7});
    // The region has to be set, because the default window would drop 8 lines at each edge and be
    // 1,072 high. Ids 6 to 9 carry x, y, width and height, id 5 turns the region on, and id 1 = 1
    // runs blur alone.
    const VqdParam roi[] = {{1, 1}, {5, 1}, {6, 0}, {7, 0}, {8, 1920}, {9, 1088}, {2, 4}};
    for (const VqdParam& p : roi) lib.Set(p.id, p.value);
    ASSERT_EQ(lib.Apply(), kVqdOk);
    VqdImage im = pic.Image();
    VqdScore s{};
    ASSERT_EQ(ZEVVQD_Process(lib.handle, &im, kVqdImageLen, &s, kVqdScoreLen), kVqdOk);
    // A fully flat measured part scores 100, so anything lower proves that the noisy rows were
    // read.
    EXPECT_EQ(s.blur < 100, c.seen) << c.firstRow << " score " << s.blur;
  }
}

TEST(VqdPicture, ChromaCastIsSeenAtEverySize) {
  // The 1080p window of 1,904 x 1,064 holds 2,025,856 samples, above the 262,144 of kChromaPixels.
  // One line in eight leaves 133 x 1,904 = 253,232, which fits; one in seven would not.
  for (uint32_t w : {352u, 704u, 1920u}) {  // 1080p: every eighth line
    const uint32_t h = w == 352 ? 288 : w == 704 ? 576 : 1080;
    Picture neutral(w, h), cast(w, h, 128, 60, 200);
    neutral.Checker();
    cast.Checker();
    const Scores n = Diagnose(neutral), c = Diagnose(cast);
    EXPECT_LE(n.s.chroma, 5u) << w;
    EXPECT_GE(c.s.chroma, 90u) << w;
  }
}

TEST(VqdPicture, OnlyEnabledDetectorsScore) {
  Picture pic(352, 288, 24);
  pic.Checker(20, 30);
  // Runs all seven non-empty combinations of the three detector bits.
  for (uint32_t flags = 1; flags <= 7; ++flags) {
    Lib lib({352, 288, 7});
    lib.Set(VQD_P_DETECT, flags);
    ASSERT_EQ(lib.Apply(), kVqdOk);
    VqdImage im = pic.Image();
    // Filled with 9 so that a disabled detector's field reads 0 only if Process cleared it.
    VqdScore s{9, 9, 9, 9};
    ASSERT_EQ(ZEVVQD_Process(lib.handle, &im, kVqdImageLen, &s, kVqdScoreLen), kVqdOk);
    EXPECT_EQ(s.blur != 0, (flags & 1) != 0) << flags;
    EXPECT_EQ(s.lumaDark != 0 && s.lumaBright != 0, (flags & 2) != 0) << flags;
    // Checked in one direction only: an enabled chroma detector may rightly score 0 on a picture
    // this dark.
    if (!(flags & 4)) {
      EXPECT_EQ(s.chroma, 0u) << flags;
    }
  }
}

TEST(VqdPicture, RegionChoosesWhatTheDetectorsSee) {
  // Left half dark and cast, right half grey: a region on each half.
  Picture pic(704, 576);
  for (uint32_t y = 0; y < 576; ++y)
    for (uint32_t x = 0; x < 352; ++x) pic.Y(x, y) = 24;
  uint8_t* c = pic.chroma.data();
  // U and V are interleaved, so a chroma row has as many bytes as a luma row, and bytes 0 to 351
  // colour luma columns 0 to 351.
  for (uint32_t y = 0; y < 288; ++y)
    for (uint32_t x = 0; x < 352; x += 2) c[y * pic.stride + x] = 60, c[y * pic.stride + x + 1] = 200;
  struct Case {
    uint32_t x, y;
    bool darkSide;
  };
  // Includes odd origins, and a region ending near the corner: 601 + 96 = 697 of 704 columns, 487
  // + 88 = 575 of 576 lines.
  const Case cases[] = {{8, 8, true}, {33, 101, true}, {360, 8, false}, {601, 487, false}};
  for (const Case& k : cases) {
    Lib lib({704, 576, 7});
    const VqdParam roi[] = {{5, 1}, {6, k.x}, {7, k.y}, {8, 96}, {9, 88}, {1, 6}};
    for (const VqdParam& p : roi) lib.Set(p.id, p.value);
    ASSERT_EQ(lib.Apply(), kVqdOk);
    VqdImage im = pic.Image();
    VqdScore s{};
    ASSERT_EQ(ZEVVQD_Process(lib.handle, &im, kVqdImageLen, &s, kVqdScoreLen), kVqdOk);
    // Luma 24 scores 82 and mid-grey scores 1, so 50 separates the halves clearly.
    EXPECT_EQ(s.lumaDark > 50, k.darkSide) << k.x << "," << k.y;
    EXPECT_EQ(s.chroma, k.darkSide ? 0u : 1u) << k.x << "," << k.y;  // dark: no mid-tones
  }
}

}  // namespace
