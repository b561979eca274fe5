#include "algo/smd/smd_blobs.h"

#include <gtest/gtest.h>

#include <vector>

#include "algo/smd/smd_test_util.h"

namespace {

constexpr int kW = 160, kH = 120;

struct Plane {
  std::vector<uint8_t> p = std::vector<uint8_t>(kW * kH, 0);
  void Fill(int l, int t, int r, int b, uint8_t v = 1) {
    for (int y = t; y <= b; ++y)
      for (int x = l; x <= r; ++x) p[y * kW + x] = v;
  }
  uint8_t At(int x, int y) const { return p[y * kW + x]; }
};

TEST(SmdCleanup, SmallRawMaskPassesAndGrows) {
  Plane raw, second, comb, fg;
  raw.Fill(50, 50, 59, 59);  // 100 pixels: under 1 %
  raw.Fill(100, 20, 100, 20);
  SmdCleanup(raw.p.data(), 101, second.p.data(), kW, kH, {true, 3, 1}, comb.p.data(),
             fg.p.data());
  EXPECT_EQ(comb.p, raw.p);
  EXPECT_EQ(fg.At(100, 20), 0);  // 1 of 9 is not more than 1
  EXPECT_EQ(fg.At(49, 55), 1);   // grows by one on each side
  EXPECT_EQ(fg.At(60, 50), 1);
  EXPECT_EQ(fg.At(49, 49), 0);   // without the outer corners
  EXPECT_EQ(fg.At(60, 60), 0);
  EXPECT_EQ(fg.At(48, 55), 0);
}

TEST(SmdCleanup, LargeRawMaskNeedsSecondModel) {
  Plane raw, second, comb, fg;
  raw.Fill(10, 10, 70, 70);  // well over 1 %
  second.Fill(20, 20, 22, 22);  // 9 set: supports its 5 x 5 neighbourhood (> 3)
  SmdCleanup(raw.p.data(), 61 * 61, second.p.data(), kW, kH, {true, 3, 1}, comb.p.data(),
             fg.p.data());
  EXPECT_EQ(comb.At(21, 21), 1);
  EXPECT_EQ(comb.At(19, 21), 1);  // 5 x 5 around it holds 6 set pixels
  EXPECT_EQ(comb.At(18, 21), 0);  // 3 set: not more than 3
  EXPECT_EQ(comb.At(60, 60), 0);
  SmdCleanup(raw.p.data(), 61 * 61, second.p.data(), kW, kH, {false, 3, 1}, comb.p.data(),
             fg.p.data());
  EXPECT_EQ(comb.At(60, 60), 1);
  EXPECT_EQ(comb.At(1, 1), 0);
}

struct BlobRun {
  SmdFixture f;
  SmdBlobList* Run(const Plane& fg) {
    std::memcpy(f.handle->fg, fg.p.data(), kW * kH);
    f.handle->scratch.used = 0;
    EXPECT_EQ(SmdExtractBlobs(f.handle), kSmdOk);
    return f.handle->blobs;
  }
};

TEST(SmdBlobs, SquaresAndMoments) {
  BlobRun r;
  Plane fg;
  fg.Fill(10, 10, 12, 12);  // 3 x 3: hw = hh = 1, dropped
  fg.Fill(40, 30, 44, 34);  // 5 x 5: kept, moments give 3
  SmdBlobList* l = r.Run(fg);
  ASSERT_EQ(l->count, 1);
  EXPECT_EQ(l->blob[0].cx, 42);
  EXPECT_EQ(l->blob[0].cy, 32);
  EXPECT_EQ(l->blob[0].hw, 3);
  EXPECT_EQ(l->blob[0].hh, 3);
  EXPECT_EQ(l->blob[0].pixels, 25u);
  EXPECT_EQ(l->blob[0].free, 1u);
}

TEST(SmdBlobs, RingIsOneBlob) {
  BlobRun r;
  Plane fg;
  fg.Fill(50, 40, 79, 69);
  fg.Fill(56, 46, 73, 63, 0);
  SmdBlobList* l = r.Run(fg);
  ASSERT_EQ(l->count, 1);
  EXPECT_EQ(l->blob[0].pixels, 30u * 30 - 18 * 18);
}

TEST(SmdBlobs, ShapesFollowedWhole) {
  // A U, an L and a diagonal chain are each one border.
  BlobRun r;
  Plane fg;
  fg.Fill(10, 10, 12, 30);
  fg.Fill(20, 10, 22, 30);
  fg.Fill(10, 28, 22, 30);
  fg.Fill(40, 10, 42, 30);
  fg.Fill(40, 28, 55, 30);
  for (int i = 0; i < 12; ++i) fg.Fill(70 + i, 10 + i, 71 + i, 10 + i);
  SmdBlobList* l = r.Run(fg);
  EXPECT_EQ(l->count, 3);
}

TEST(SmdBlobs, SixtyOneSquaresGiveSixtyInScanOrder) {
  BlobRun r;
  Plane fg;
  for (int i = 0; i < 61; ++i) {
    const int x = 2 + (i % 15) * 10, y = 2 + (i / 15) * 12;
    fg.Fill(x, y, x + 4 + (i == 60), y + 4);  // the last is the largest
  }
  SmdBlobList* l = r.Run(fg);
  ASSERT_EQ(l->count, 60);
  for (int i = 0; i < 60; ++i) EXPECT_LT(l->blob[i].cy, 2 + 4 * 12);
}

TEST(SmdBlobs, SortIsStableByArea) {
  BlobRun r;
  Plane fg;
  fg.Fill(10, 10, 14, 14);   // area 4 first in scan
  fg.Fill(30, 10, 44, 24);   // largest
  fg.Fill(60, 10, 64, 14);   // area 4 second
  SmdBlobList* l = r.Run(fg);
  ASSERT_EQ(l->count, 3);
  EXPECT_EQ(l->blob[0].cx, 37);
  EXPECT_EQ(l->blob[1].cx, 12);
  EXPECT_EQ(l->blob[2].cx, 62);
}

TEST(SmdBlobs, ColumnSplittingCutsAtGaps) {
  BlobRun r;
  ASSERT_EQ(r.f.SetParam(13, 1), kSmdOk);
  Plane fg;
  fg.Fill(10, 40, 100, 60);
  // Raw foreground only in two bands with a 30-column gap: the marked columns are
  // those without raw foreground.
  uint8_t* raw = r.f.handle->bg->raw_mask;
  std::memset(raw, 0, kW * kH);
  for (int y = 40; y <= 60; ++y)
    for (int x = 30; x <= 60; ++x) raw[y * kW + x] = 1;
  SmdBlobList* l = r.Run(fg);
  EXPECT_EQ(l->count, 2);
}

TEST(SmdBlobs, ChainCodeTable) {
  const int dx[8] = {1, 1, 0, -1, -1, -1, 0, 1}, dy[8] = {0, -1, -1, -1, 0, 1, 1, 1};
  for (int d = 0; d < 8; ++d) {
    EXPECT_EQ(static_cast<int16_t>(SMD_CODE_DELTAS[d] & 0xFFFF), dx[d]);
    EXPECT_EQ(static_cast<int16_t>(SMD_CODE_DELTAS[d] >> 16), dy[d]);
  }
}

}  // namespace

namespace {

TEST(SmdBlobs, SplitSegmentDroppedWhenListFull) {
  // 59 small squares and one wide blob with two bands of raw-free columns: the list has
  // room for one more blob only, so of the wide blob's further segments one is dropped.
  for (int squares : {57, 59}) {
    BlobRun r;
    ASSERT_EQ(r.f.SetParam(13, 1), kSmdOk);
    Plane fg;
    for (int i = 0; i < squares; ++i) {
      const int x = 2 + (i % 15) * 10, y = 2 + (i / 15) * 10;
      fg.Fill(x, y, x + 4, y + 4);
    }
    fg.Fill(2, 70, 157, 90);
    uint8_t* raw = r.f.handle->bg->raw_mask;
    std::memset(raw, 0, kW * kH);
    for (int y = 70; y <= 90; ++y)
      for (int x = 30; x <= 60; ++x) raw[y * kW + x] = raw[y * kW + x + 50] = 1;
    SmdBlobList* l = r.Run(fg);
    EXPECT_EQ(l->count, 60) << squares;
    int wide = 0;
    for (int i = 0; i < l->count; ++i) wide += l->blob[i].cy > 60;
    EXPECT_EQ(wide, squares == 57 ? 3 : 1) << squares;
  }
}

}  // namespace
