/*
 * Checks the window layout command from the host's request down to the state of the VO channels,
 * and the two rectangle functions on their own. The Layout helper packs windows into a command
 * body, runs HostAllocDispRegion and keeps the body and the printed text for the checks that
 * follow. Several tests send a second layout, since what the first one left on screen is part of
 * the expected result. The rectangle tests use no fixture, and the menu one sets the global menu
 * state directly.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "core/host_cmd.h"
#include "vout/menu_area.h"
#include "vout/vout_cmds.h"
#include "vout/vout_start.h"
#include "vout/vout_test_fixture.h"

namespace {

struct Win {
  uint32_t x, y, w, h, pip;
};

class DispRegionTest : public VoutFixture {
 protected:
  void SetUp() override {
    VoutFixture::SetUp();
    // The start-up text is captured and dropped, and the call log is cleared after InitVo, so
    // neither mixes with what a test causes.
    testing::internal::CaptureStdout();
    InitVo();
    testing::internal::GetCapturedStdout();
    plat::MpiClearCallLog();
  }
  // Command 109 with these windows (count `count`, default their number); the body
  // afterwards holds the reply.
  int32_t Layout(uint32_t disp, const std::vector<Win>& wins, int64_t count = -1) {
    DispRegionReq req[kDispRegionMax]{};
    // Windows past 36 would not fit the body, so they are left out.
    for (size_t k = 0; k < wins.size() && k < kDispRegionMax; ++k) {
      req[k].x = wins[k].x;
      req[k].y = wins[k].y;
      req[k].width = wins[k].w;
      req[k].height = wins[k].h;
      req[k].bPip = wins[k].pip;
    }
    body_.assign(sizeof(req), 0);
    std::memcpy(body_.data(), req, sizeof(req));
    // A count of -1 sends the number of windows. An explicit one may differ from it, as with 37
    // for a grid of four.
    uint32_t n = count < 0 ? static_cast<uint32_t>(wins.size()) : static_cast<uint32_t>(count);
    testing::internal::CaptureStdout();
    const int32_t r = HostAllocDispRegion(disp, &n, body_.data());
    out_ = testing::internal::GetCapturedStdout();
    return r;
  }
  DispRegionReply Reply(uint32_t k) const {
    DispRegionReply r{};
    // A reply takes 12 bytes against 44 for a request window, and both start at the front of the
    // same buffer, so reply 3 is read from byte 36.
    std::memcpy(&r, body_.data() + k * sizeof(r), sizeof(r));
    return r;
  }
  static std::vector<Win> Grid2x2() {
    return {{0, 0, 960, 540, 0}, {960, 0, 960, 540, 0}, {0, 540, 960, 540, 0}, {960, 540, 960, 540, 0}};
  }
  std::vector<uint8_t> body_;
  std::string out_;
};

TEST_F(DispRegionTest, QuadLayoutOnTheHdDisplay) {
  ASSERT_EQ(Layout(0, Grid2x2()), 0);
  const std::vector<Win> g = Grid2x2();
  for (uint32_t k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    const plat::VoChnView v = Chn(0, static_cast<HI_S32>(k));
    EXPECT_TRUE(v.enabled);
    EXPECT_EQ(v.attr.stRect.s32X, static_cast<HI_S32>(g[k].x));
    EXPECT_EQ(v.attr.stRect.s32Y, static_cast<HI_S32>(g[k].y));
    EXPECT_EQ(v.attr.stRect.u32Width, 960u);
    EXPECT_EQ(v.attr.bDeflicker, HI_FALSE);
    const DispRegionReply r = Reply(k);
    EXPECT_EQ(r.winNo, k);
    EXPECT_EQ(r.disp, 0u);
    EXPECT_EQ(r.zero, 0u);
  }
  EXPECT_EQ(g_DispChanParam[0].winCnt, 4u);
  // A new single window stops the old ones first.
  ASSERT_EQ(Layout(0, {{0, 0, 1920, 1080, 0}}), 0);
  EXPECT_TRUE(Chn(0, 0).enabled);
  EXPECT_EQ(Chn(0, 0).attr.stRect.u32Width, 1920u);
  EXPECT_FALSE(Chn(0, 3).enabled);
}

TEST_F(DispRegionTest, CvbsWindowsAreShiftedAndDeflickeredWhenSeveral) {
  ASSERT_EQ(Layout(2, {{0, 0, 360, 288, 0}, {360, 0, 360, 288, 0}, {0, 288, 360, 288, 0}, {360, 288, 360, 288, 0}}),
            0);
  for (HI_S32 k = 0; k < 4; ++k) {
    const plat::VoChnView v = Chn(2, k);
    EXPECT_TRUE(v.enabled);
    EXPECT_EQ(v.attr.bDeflicker, HI_TRUE);
  }
  // Window 1 asks for x 360 and gets the shift of 8 pixels.
  EXPECT_EQ(Chn(2, 1).attr.stRect.s32X, 368);
  ASSERT_EQ(Layout(2, {{0, 0, 720, 576, 0}}), 0);
  EXPECT_EQ(Chn(2, 0).attr.bDeflicker, HI_FALSE);
  EXPECT_EQ(Chn(2, 0).attr.stRect.s32X, 8);
}

TEST_F(DispRegionTest, SmallWindowsAreSkippedButAnswered) {
  ASSERT_EQ(Layout(0, Grid2x2()), 0);
  // All windows below 32 pixels: the old layout stays on screen.
  ASSERT_EQ(Layout(0, {{0, 0, 16, 16, 0}, {100, 100, 31, 500, 0}}), 0);
  // Window 3 belongs to the first grid, so finding it on shows that the old layout was not
  // stopped.
  EXPECT_TRUE(Chn(0, 3).enabled);
  EXPECT_EQ(Reply(1).winNo, 1u);
  EXPECT_EQ(Reply(1).disp, 0u);
  // A small window among big ones is only left dark.
  ASSERT_EQ(Layout(0, {{0, 0, 16, 16, 0}, {0, 0, 960, 540, 0}}), 0);
  EXPECT_FALSE(Chn(0, 0).enabled);
  EXPECT_TRUE(Chn(0, 1).enabled);
  EXPECT_EQ(Reply(0).winNo, 0u);
}

TEST_F(DispRegionTest, PipWindowGoesOnThePipLayer) {
  ASSERT_EQ(Layout(0, {{0, 0, 1920, 1080, 0}, {1440, 810, 480, 270, 1}}), 0);
  const plat::VoChnView v = Chn(0, 1);
  EXPECT_TRUE(v.enabled);
  EXPECT_EQ(v.attr.u32Priority, 1u);
  EXPECT_EQ(v.posX, 1440);
  EXPECT_EQ(Chn(0, 0).attr.u32Priority, 0u);
}

TEST_F(DispRegionTest, WindowCountAbove36IsRefusedAndNothingChanges) {
  ASSERT_EQ(Layout(0, Grid2x2()), 0);
  // The body holds four valid windows, so the count of 37, one above the limit, must alone cause
  // the refusal.
  EXPECT_EQ(Layout(0, Grid2x2(), 37), HOST_CMD_BAD_PARAM);
  EXPECT_TRUE(Has(out_, "window count 37"));
  EXPECT_EQ(layoutWinCnt[0], 4u);
  EXPECT_EQ(g_DispChanParam[0].winCnt, 4u);
  EXPECT_TRUE(Chn(0, 3).enabled);
}

TEST_F(DispRegionTest, CountZeroOnlyStoresTheCounts) {
  ASSERT_EQ(Layout(0, Grid2x2()), 0);
  ASSERT_EQ(Layout(0, {}, 0), 0);
  EXPECT_EQ(g_DispChanParam[0].winCnt, 0u);
  // Window 2 of the earlier grid is still on although the stored count is now 0.
  EXPECT_TRUE(Chn(0, 2).enabled);
}

TEST_F(DispRegionTest, Variant39RescalesToThe1280Image) {
  Variant(39, 3, 0);
  dip_->vgaMode[0] = 111;
  std::vector<Win> nine;
  // The windows run row by row over 1920 x 1080: k = 5 is column 2, row 1, so x 1280 and y 360.
  for (uint32_t k = 0; k < 9; ++k) nine.push_back({640 * (k % 3), 360 * (k / 3), 640, 360, 0});
  ASSERT_EQ(Layout(0, nine), 0);
  struct Case {
    HI_S32 k, x, y;
    HI_U32 w, h;
  };
  // The first columns are 416 wide and the last takes the rest, 832 + 448 = 1280. Heights shrink
  // to two thirds, from 360 to 240.
  for (const Case& c : {Case{0, 0, 0, 416, 240}, Case{1, 416, 0, 416, 240}, Case{5, 832, 240, 448, 240}}) {
    SCOPED_TRACE(c.k);
    const VO_CHN_ATTR_S& a = DispRegion[0][c.k].stChnAttr;
    EXPECT_EQ(a.stRect.s32X, c.x);
    EXPECT_EQ(a.stRect.s32Y, c.y);
    EXPECT_EQ(a.stRect.u32Width, c.w);
    EXPECT_EQ(a.stRect.u32Height, c.h);
  }
}

TEST_F(DispRegionTest, DvsRefusesTheHdDisplaysWithTheReply) {
  dip_->bDvs = 1;
  // The command still returns 0 and fills the replies while window 0 stays off.
  ASSERT_EQ(Layout(0, Grid2x2()), 0);
  EXPECT_FALSE(Chn(0, 0).enabled);
  EXPECT_EQ(Reply(3).winNo, 3u);
}

TEST(DispRectTest, RectIntersect) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  struct Case {
    DispRect a, b;
    int32_t want;
  };
  const Case cases[] = {
      {{0, 0, 10, 10}, {10, 0, 5, 5}, 1},   // touching edges
      {{0, 0, 10, 10}, {11, 0, 5, 5}, 0},
      {{0, 0, 10, 10}, {2, 2, 3, 3}, 1},    // inside
      {{0, 0, 10, 10}, {0, 11, 5, 5}, 0},
      {{kMax - 5, 0, 100, 10}, {0, 0, 10, 10}, 0},  // a sum past the range does not wrap
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RectIntersect(c.a, c.b), c.want);
    EXPECT_EQ(RectIntersect(c.b, c.a), c.want);
  }
}

TEST(DispRectTest, MenuAreaCover) {
  // The menu state is global, so it is cleared here and again at the end to leave nothing for
  // other tests.
  ResetDispRegions();
  DispRect out[3]{};
  EXPECT_EQ(GetMenuAreaCover({0, 0, 100, 100}, 0, out), 0);  // all areas hidden
  MenuParam& m = g_MenuParam[0];
  m.enable[0] = 1, m.x[0] = 50, m.y[0] = 50, m.w[0] = 100, m.h[0] = 100;
  m.enable[1] = 1, m.x[1] = 500, m.y[1] = 500, m.w[1] = 10, m.h[1] = 10;  // outside
  // Area 2 has no size, so only its flag can make it count.
  m.enable[2] = 1;
  g_MenuAreaFlags[0].value[2] = 1;  // counts whole
  ASSERT_EQ(GetMenuAreaCover({0, 0, 100, 100}, 0, out), 2);
  EXPECT_EQ(out[0].x, 50);
  EXPECT_EQ(out[0].y, 50);
  EXPECT_EQ(out[0].w, 50);
  EXPECT_EQ(out[0].h, 50);
  // Results are packed without gaps: area 1 gives nothing, so out[1] belongs to area 2.
  EXPECT_EQ(out[1].x, 0);
  EXPECT_EQ(out[1].w, 0);
  EXPECT_EQ(GetMenuAreaCover({0, 0, 100, 100}, kDispRecCnt, out), 0);
  ResetDispRegions();
}

}  // namespace
