// The preview binding (commands 108 and 229) and the live zoom (command 180) against
// the platform's bind graph, VO channels and VPSS crop settings.
#include "vin/vi_preview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/cascade_test_sys.h"
#include "core/host_cmd.h"
#include "platform/mpi_sys_calls.h"
#include "platform/mpi_venc.h"
#include "platform/mpi_vpss.h"
#include "venc/enc_ctrl.h"
#include "vin/vi_start.h"
#include "vin/vin_cmds.h"
#include "vin/vi_preview_test_util.h"
#include "vin/vin_test_fixture.h"
#include "vin/vpss_double_fields.h"
#include "vin/vpss_grp.h"
#include "vout/disp_region.h"
#include "vout/vout_start.h"

namespace {

constexpr uint32_t kMainGrp = 3;
constexpr uint32_t kZoomGrp = 20;

std::vector<uint8_t> DispReq(uint32_t voChn, uint32_t disp) {
  EncDispReq r{};
  r.voChn = voChn;
  r.disp = disp;
  std::vector<uint8_t> b(sizeof(r));
  std::memcpy(b.data(), &r, sizeof(r));
  return b;
}

std::vector<uint8_t> ZoomReq(uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t voChn, uint32_t disp) {
  PreviewZoomReq z{};
  z.x = x, z.y = y, z.w = w, z.h = h, z.voChn = voChn, z.disp = disp;
  std::vector<uint8_t> b(sizeof(z));
  std::memcpy(b.data(), &z, sizeof(z));
  return b;
}

class PreviewTest : public VinFixture {
 protected:
  void SetUp() override {
    VinFixture::SetUp();
    StartSysForTest();
    plat::VoReset();
    DispRecordsForTest();
    ResetPreviewState();
    Board(2, 4);
    g_DspChanCnt.dispChanCnt = 8;
    bHaveCvbsVo = 1;
    dip_->videoStd = 2;
    for (uint32_t c = 0; c < 4; ++c) {
      ViParam& p = viParam[c];
      p.ViDev = c / 4;
      p.ViChn = c;
      p.width = 704;
      p.height = 576;
      p.mainVpssGrp = kMainGrp + c;
      for (uint32_t d = 0; d < kViDispCnt; ++d) p.dispPathState[d] = p.secondPathState[d] = kPrevClosed;
      p.prevPort[0] = p.prevPort[1] = 2;
    }
    VpssGrpCfg cfg = VpssDefaultCfg(2, 4, 1920, 1088);
    ASSERT_EQ(InitVpss(kZoomGrp, &cfg), 0);
    for (uint32_t c = 0; c < 4; ++c) ASSERT_EQ(InitVpss(kMainGrp + c, &cfg), 0);
    savedZoom_ = g_LiveZoomVpssGrp;
    g_LiveZoomVpssGrp = kZoomGrp;
  }
  void TearDown() override {
    g_LiveZoomVpssGrp = savedZoom_;
    VinFixture::TearDown();
  }
  void Window(uint32_t dev, uint32_t chn, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    VO_CHN_ATTR_S a{};
    a.stRect = {static_cast<HI_S32>(x), static_cast<HI_S32>(y), w, h};
    SetVoWindow(dev, chn, a);
  }
  int32_t Cmd108(uint32_t chan, uint32_t open, uint32_t voChn, uint32_t disp) {
    auto b = DispReq(voChn, disp);
    return HostSetEncDspDisp(chan, &open, b.data());
  }
  int32_t Cmd180(uint32_t chan, uint32_t on, std::vector<uint8_t> b) { return HostPreviewZoom(chan, &on, b.data()); }
  uint32_t savedZoom_ = 0;
};

TEST_F(PreviewTest, OpenBindsVpssPortToWindowAndCloseUndoesIt) {
  Window(1, 5, 960, 0, 960, 540);  // HD display 1
  Window(3, 2, 0, 0, 360, 288);    // SD display 3
  ASSERT_EQ(Cmd108(1, 1, 5, 1), 0);
  ASSERT_EQ(Cmd108(2, 1, 2, 3), 0);
  ExpectChn(SourceOf(HI_ID_VOU, 1, 5), HI_ID_VPSS, kMainGrp + 1, 2);  // HD: the preview port
  ExpectChn(SourceOf(HI_ID_VOU, 3, 2), HI_ID_VPSS, kMainGrp + 2, 4);  // SD: port 4
  const ViParam& p = viParam[1];
  EXPECT_EQ(p.bShowOnDisp[1], 1u);
  EXPECT_EQ(p.voChn[1], 5u);
  EXPECT_EQ(p.dispRect[1][0], 960u);
  EXPECT_EQ(ChosenPrevGrp(p, 1), kPrevMain);
  EXPECT_EQ(p.secondPathState[1], kPrevMain);
  plat::VoChnView v{};
  ASSERT_TRUE(plat::VoChnState(1, 5, &v));
  EXPECT_TRUE(v.enabled);
  // The display record knows what feeds the window, so that a new layout unbinds it.
  EXPECT_EQ(g_DispChanParam[1].srcType[5], kDispSrcLive);
  EXPECT_EQ(g_DispChanParam[1].srcChn[5], 1u);

  // A second open of the same window is refused; the bind stays.
  EXPECT_EQ(Cmd108(1, 1, 5, 1), -1);
  ExpectChn(SourceOf(HI_ID_VOU, 1, 5), HI_ID_VPSS, kMainGrp + 1, 2);

  ASSERT_EQ(Cmd108(1, 0, 5, 1), 0);
  ExpectChn(SourceOf(HI_ID_VOU, 1, 5), -1, -1, -1);
  EXPECT_EQ(p.bShowOnDisp[1], 0u);
  EXPECT_EQ(ChosenPrevGrp(p, 1), kPrevClosed);
  EXPECT_EQ(p.secondPathState[1], kPrevClosed);
  ASSERT_TRUE(plat::VoChnState(1, 5, &v));
  EXPECT_FALSE(v.enabled);
  EXPECT_EQ(g_DispChanParam[1].srcType[5], kDispSrcNone);
  // Closing a closed window is harmless.
  EXPECT_EQ(Cmd108(1, 0, 5, 1), 0);
}

TEST_F(PreviewTest, CvbsDisplayTakesTheViChannelAndStoresTheShiftedRect) {
  Window(2, 0, 16, 8, 704, 576);
  viParam[3].vs = dip_->videoStd;
  ASSERT_EQ(Cmd108(3, 1, 0, 2), 0);
  ExpectChn(SourceOf(HI_ID_VOU, 2, 0), HI_ID_VIU, 0, 3);
  EXPECT_EQ(viParam[3].dispRect[2][0], 8u);
  EXPECT_EQ(g_PrevFullFrame[3][2], 1u);
  plat::VoChnView v{};
  ASSERT_TRUE(plat::VoChnState(2, 0, &v));
  EXPECT_EQ(v.field, VO_FIELD_BOTH);  // the input's standard is the display's
}

TEST_F(PreviewTest, RefusalsLeaveTheBindGraphAlone) {
  Window(1, 5, 0, 0, 960, 540);
  struct Case {
    const char* what;
    uint32_t chan, voChn, disp;
  } cases[] = {
      {"display 8", 0, 5, 8},
      {"display far out", 0, 5, 0x80000001u},
      {"display above dispChanCnt", 0, 5, 7},
      {"VO channel 36", 0, 36, 1},
      {"VO channel far out", 0, 0xFFFFFFFFu, 1},
      {"channel above encChanCnt", 4, 5, 1},
  };
  g_DspChanCnt.dispChanCnt = 7;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Cmd108(c.chan, 1, c.voChn, c.disp), HOST_CMD_BAD_PARAM);
  }
  ExpectChn(SourceOf(HI_ID_VOU, 1, 5), -1, -1, -1);
  EXPECT_EQ(viParam[0].bShowOnDisp[1], 0u);
}

TEST_F(PreviewTest, AllEntriesBindValidOpenOnesAndSkipBadOnes) {
  std::vector<uint8_t> body(sizeof(AllEncDispEntry) * kAllEncDispEntries);
  auto put = [&](uint32_t i, uint32_t valid, uint32_t open, uint32_t voChn, uint32_t disp) {
    AllEncDispEntry e{};
    e.bValid = valid, e.bOpen = open, e.req.voChn = voChn, e.req.disp = disp;
    std::memcpy(body.data() + i * sizeof(e), &e, sizeof(e));
  };
  for (uint32_t c = 0; c < 4; ++c) Window(0, c, 0, 0, 960, 540);
  uint32_t param = 0;
  ASSERT_EQ(HostSetAllEncDspDisp(0, &param, body.data()), 0);  // every entry invalid
  for (uint32_t c = 0; c < 4; ++c) ExpectChn(SourceOf(HI_ID_VOU, 0, c), -1, -1, -1);

  put(0, 1, 1, 0, 0);
  put(1, 1, 1, 1, 9);    // bad display
  put(2, 1, 1, 99, 0);   // bad VO channel
  put(3, 0, 1, 3, 0);    // not valid
  put(4, 1, 1, 4, 0);    // beyond encChanCnt
  ASSERT_EQ(HostSetAllEncDspDisp(0, &param, body.data()), 0);
  ExpectChn(SourceOf(HI_ID_VOU, 0, 0), HI_ID_VPSS, kMainGrp, 2);
  for (uint32_t c = 1; c < 5; ++c) ExpectChn(SourceOf(HI_ID_VOU, 0, c), -1, -1, -1);
  EXPECT_EQ(viParam[0].bShowOnDisp[0], 1u);
}

// A 1080 input with a second VPSS group: a quarter-screen HD window takes the second
// group, a larger one the main group, and the re-plan that ends the open keeps that.
TEST_F(PreviewTest, DoubleVpssChannelPicksTheGroupByWindowSize) {
  constexpr uint32_t kSecondGrp = 12;
  VpssGrpCfg cfg = VpssDefaultCfg(0, 4, 1920, 1080);
  ASSERT_EQ(InitVpss(kSecondGrp, &cfg), 0);
  ViParam& p = viParam[0];
  p.bDoubleVpss = 1;
  p.secondVpssGrp = kSecondGrp;
  p.width = 1920;
  p.height = 1080;
  p.sizeClass = 3;
  p.fps = p.capFps = 25;
  Window(0, 1, 0, 0, 960, 540);     // a quarter of 1920 x 1080
  Window(1, 0, 0, 0, 1920, 1080);   // the whole screen
  ASSERT_EQ(Cmd108(0, 1, 1, 0), 0);
  EXPECT_EQ(ChosenPrevGrp(p, 0), kPrevSecond);
  EXPECT_EQ(p.bLargeWin[0], 0u);
  EXPECT_EQ(SourceOf(HI_ID_VOU, 0, 1).s32DevId, static_cast<HI_S32>(kSecondGrp));
  ASSERT_EQ(Cmd108(0, 1, 0, 1), 0);
  EXPECT_EQ(ChosenPrevGrp(p, 1), kPrevMain);
  EXPECT_EQ(p.bLargeWin[1], 1u);
  EXPECT_EQ(SourceOf(HI_ID_VOU, 1, 0).s32DevId, static_cast<HI_S32>(kMainGrp));
  // Closing the quarter window frees it and leaves the large one alone.
  ASSERT_EQ(Cmd108(0, 0, 1, 0), 0);
  ExpectChn(SourceOf(HI_ID_VOU, 0, 1), -1, -1, -1);
  EXPECT_EQ(CurPrevSrc(p, 0), kPrevClosed);
  EXPECT_EQ(SourceOf(HI_ID_VOU, 1, 0).s32DevId, static_cast<HI_S32>(kMainGrp));
}

// A window that takes the very port feeding the sub-stream encoder moves the encoder
// to port 0 of the second group first.
TEST_F(PreviewTest, WindowTakingTheSubEncoderPortMovesTheEncoder) {
  constexpr uint32_t kSecondGrp = 12, kSub = 32;
  VpssGrpCfg cfg = VpssDefaultCfg(0, 4, 1920, 1080);
  ASSERT_EQ(InitVpss(kSecondGrp, &cfg), 0);
  plat::VencResetAll();
  ResetEncRecords();
  EncCtrl& e = encCtrl[kSub];
  e.bValid = e.bEncoderMade = 1;
  e.VeGroup = e.VeChn = kSub;
  ASSERT_EQ(HI_MPI_VENC_CreateGroup(static_cast<VENC_GRP>(kSub)), HI_SUCCESS);
  ViParam& p = viParam[0];
  p.bDoubleVpss = 1;
  p.secondVpssGrp = kSecondGrp;
  p.width = 1920;
  p.height = 1080;
  const MPP_CHN_S port2{HI_ID_VPSS, static_cast<HI_S32>(kMainGrp), 2}, subIn{HI_ID_GROUP, kSub, 0};
  ASSERT_EQ(HI_MPI_SYS_Bind(&port2, &subIn), HI_SUCCESS);
  Window(1, 0, 0, 0, 1920, 1080);
  ASSERT_EQ(Cmd108(0, 1, 0, 1), 0);
  // The move comes before the window's bind; the re-plan that follows owns the
  // encoder's final place.
  const auto log = plat::MpiCallLog();
  auto at = [&](const std::string& entry) { return std::find(log.begin(), log.end(), entry) - log.begin(); };
  const auto unbind = at("HI_MPI_SYS_UnBind(src=8/3/2 dest=6/32/0)");
  const auto move = at("HI_MPI_SYS_Bind(src=8/12/0 dest=6/32/0)");
  const auto win = at("HI_MPI_SYS_Bind(src=8/3/2 dest=15/1/0)");
  ASSERT_LT(win, static_cast<std::ptrdiff_t>(log.size()));
  EXPECT_LT(unbind, move);
  EXPECT_LT(move, win);
  ExpectChn(SourceOf(HI_ID_VOU, 1, 0), HI_ID_VPSS, kMainGrp, 2);
}

// Closing an SD window of a double-VPSS channel that the re-plan had moved to a port
// of its own size sets the port back to the group's size.
TEST_F(PreviewTest, ClosingAMovedSdWindowResetsItsPortMode) {
  ViParam& p = viParam[2];
  Window(3, 2, 0, 0, 360, 288);
  ASSERT_EQ(Cmd108(2, 1, 2, 3), 0);
  p.bDoubleVpss = 1;
  const MPP_CHN_S port4{HI_ID_VPSS, static_cast<HI_S32>(kMainGrp + 2), 4};
  const MPP_CHN_S port3{HI_ID_VPSS, static_cast<HI_S32>(kMainGrp + 2), 3};
  const MPP_CHN_S vo{HI_ID_VOU, 3, 2};
  ASSERT_EQ(HI_MPI_SYS_UnBind(&port4, &vo), HI_SUCCESS);
  ASSERT_EQ(HI_MPI_SYS_Bind(&port3, &vo), HI_SUCCESS);
  VPSS_CHN_MODE_S m{VPSS_CHN_MODE_USER, 352, 288, HI_FALSE, PIXEL_FORMAT_YUV_SEMIPLANAR_420};
  ASSERT_EQ(HI_MPI_VPSS_SetChnMode(static_cast<HI_S32>(kMainGrp + 2), 3, &m), HI_SUCCESS);
  p.bDoubleVpss = 0;  // no re-plan of this bare fixture on close
  ASSERT_EQ(Cmd108(2, 0, 2, 3), 0);
  EXPECT_EQ(HI_MPI_VPSS_GetChnMode(static_cast<HI_S32>(kMainGrp + 2), 3, &m), HI_SUCCESS);
  EXPECT_EQ(m.enChnMode, VPSS_CHN_MODE_USER);  // a single-group channel keeps its ports

  ASSERT_EQ(Cmd108(2, 1, 2, 3), 0);
  ASSERT_EQ(HI_MPI_SYS_UnBind(&port4, &vo), HI_SUCCESS);
  ASSERT_EQ(HI_MPI_SYS_Bind(&port3, &vo), HI_SUCCESS);
  p.bDoubleVpss = 1;
  ASSERT_EQ(Cmd108(2, 0, 2, 3), 0);
  ExpectChn(SourceOf(HI_ID_VOU, 3, 2), -1, -1, -1);
  ASSERT_EQ(HI_MPI_VPSS_GetChnMode(static_cast<HI_S32>(kMainGrp + 2), 3, &m), HI_SUCCESS);
  EXPECT_EQ(m.enChnMode, VPSS_CHN_MODE_AUTO);
}

TEST_F(PreviewTest, DisplayZeroRectOfTheMuxBoardsIsScaledByVgaMode) {
  struct Case {
    uint32_t viType, vgaMode, disp;
    uint32_t want[4];
  } cases[] = {
      {46, 109, 0, {150, 152, 960, 542}},  // x 3/2, y and h (3v + 2) / 2, even
      {39, 115, 0, {150, 152, 960, 542}},
      {47, 105, 0, {100, 144, 640, 514}},  // heights (64v + 90) / 45, even
      {39, 105, 0, {100, 101, 640, 361}},  // 105 scales on 46 and 47 only
      {46, 111, 1, {100, 101, 640, 361}},  // display 0 only
      {2, 109, 0, {100, 101, 640, 361}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "viType " << c.viType << " vgaMode " << c.vgaMode << " disp " << c.disp);
    dip_->viType = c.viType;
    dip_->vgaMode[0] = c.vgaMode;
    Window(c.disp, 3, 100, 101, 640, 361);
    ASSERT_EQ(Cmd108(0, 1, 3, c.disp), 0);
    for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(viParam[0].dispRect[c.disp][i], c.want[i]) << i;
    ASSERT_EQ(Cmd108(0, 0, 3, c.disp), 0);
  }
}

TEST_F(PreviewTest, ZoomCropsTheRectangleIntoTheWindowAndEndsCleanly) {
  viParam[1].width = 1920;
  viParam[1].height = 1080;
  ASSERT_EQ(Cmd180(1, 1, ZoomReq(176, 144, 352, 288, 7, 3)), 0);
  ExpectChn(SourceOf(HI_ID_VPSS, kZoomGrp, 0), HI_ID_VIU, 0, 1);
  ExpectChn(SourceOf(HI_ID_VOU, 3, 7), HI_ID_VPSS, kZoomGrp, 4);
  ExpectCrop(kZoomGrp, 480, 270, 960, 540);  // 176 * 1920 / 704, 144 * 1080 / 576, ...
  VPSS_CROP_INFO_S crop{};

  // Moving the rectangle while active only changes the crop; odd values are evened.
  ASSERT_EQ(Cmd180(1, 1, ZoomReq(0, 0, 101, 577 - 1, 7, 3)), 0);
  ASSERT_EQ(HI_MPI_VPSS_GetCropCfg(kZoomGrp, &crop), HI_SUCCESS);
  EXPECT_EQ(crop.stCropRect.s32X, 0);
  EXPECT_EQ(crop.stCropRect.u32Width, 274u);  // 101 * 1920 / 704 = 275
  EXPECT_EQ(crop.stCropRect.u32Height, 1080u);
  ExpectChn(SourceOf(HI_ID_VOU, 3, 7), HI_ID_VPSS, kZoomGrp, 4);

  ASSERT_EQ(Cmd180(1, 0, ZoomReq(0, 0, 0, 0, 7, 3)), 0);
  ExpectChn(SourceOf(HI_ID_VPSS, kZoomGrp, 0), -1, -1, -1);
  ExpectChn(SourceOf(HI_ID_VOU, 3, 7), -1, -1, -1);
  EXPECT_EQ(g_PrevZoomOn[1][3], 0u);

  // On viType 20 to 48 an HD window zooms the picture of the channel's main group.
  dip_->viType = 20;
  ASSERT_EQ(Cmd180(0, 1, ZoomReq(0, 0, 352, 288, 1, 0)), 0);
  ExpectChn(SourceOf(HI_ID_VPSS, kZoomGrp, 0), HI_ID_VPSS, kMainGrp, 0);
  ExpectChn(SourceOf(HI_ID_VOU, 0, 1), HI_ID_VPSS, kZoomGrp, 2);
}

TEST_F(PreviewTest, ZoomRefusesBadWindowsAndRectanglesThatWouldWrap) {
  struct Case {
    const char* what;
    uint32_t x, y, w, h, voChn, disp;
  } cases[] = {
      {"VO channel 36", 0, 0, 10, 10, 36, 0},
      {"display 8", 0, 0, 10, 10, 0, 8},
      {"x 600 w 200", 600, 0, 200, 10, 0, 0},
      {"x past the picture", 705, 0, 0, 0, 0, 0},
      {"y past the PAL picture", 0, 577, 0, 0, 0, 0},
      {"width wraps x", 100, 0, 0xFFFFFFF0u, 10, 0, 0},
      {"height wraps y", 0, 100, 10, 0xFFFFFF00u, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Cmd180(0, 1, ZoomReq(c.x, c.y, c.w, c.h, c.voChn, c.disp)), HOST_CMD_BAD_PARAM);
  }
  ExpectChn(SourceOf(HI_ID_VPSS, kZoomGrp, 0), -1, -1, -1);
  // NTSC: the reference picture is 480 lines high.
  dip_->videoStd = 1;
  EXPECT_EQ(Cmd180(0, 1, ZoomReq(0, 400, 10, 100, 0, 0)), HOST_CMD_BAD_PARAM);
  EXPECT_EQ(Cmd180(0, 1, ZoomReq(0, 380, 704, 100, 0, 0)), 0);
}

// A further chip lays the windows of a video-cascade display out on its cascade VO
// device; a lone window there is VO channel 0; the windows of a mode-2 display are
// left to the PCIV messages of position 0, and the zoom to position 0.
TEST_F(PreviewTest, FurtherChipShowsCascadeDisplaysOnItsCascadeVoDevice) {
  Board(26, 4, 1);  // displays 0 and 1 in mode 1 (VO devices 8 and 9), display 2 in mode 2
  g_DspChanCnt.dispChanCnt = 3;
  for (uint32_t c = 0; c < 4; ++c) viParam[c].ownerChip = 1;
  Window(8, 2, 0, 0, 960, 540);
  ASSERT_EQ(Cmd108(0, 1, 2, 0), 0);
  ExpectChn(SourceOf(HI_ID_VOU, 8, 2), HI_ID_VPSS, kMainGrp, 2);
  ExpectChn(SourceOf(HI_ID_VOU, 0, 2), -1, -1, -1);
  EXPECT_EQ(viParam[0].voDev[0], 8u);

  DispRegion[1][5].bSingleWin = 1;
  Window(9, 5, 0, 0, 1920, 1080);
  Window(9, 0, 0, 0, 1920, 1080);
  ASSERT_EQ(Cmd108(1, 1, 5, 1), 0);
  ExpectChn(SourceOf(HI_ID_VOU, 9, 0), HI_ID_VPSS, kMainGrp + 1, 2);
  EXPECT_EQ(viParam[1].voChn[1], 0u);
  ASSERT_EQ(Cmd108(1, 0, 5, 1), 0);
  ExpectChn(SourceOf(HI_ID_VOU, 9, 0), -1, -1, -1);

  Window(2, 1, 0, 0, 360, 288);
  ASSERT_EQ(Cmd108(2, 1, 1, 2), 0);
  ExpectChn(SourceOf(HI_ID_VOU, 2, 1), -1, -1, -1);
  EXPECT_EQ(viParam[2].bShowOnDisp[2], 0u);
  EXPECT_EQ(Cmd180(0, 1, ZoomReq(0, 0, 352, 288, 2, 0)), 0);
  ExpectChn(SourceOf(HI_ID_VPSS, kZoomGrp, 0), -1, -1, -1);
}

}  // namespace
