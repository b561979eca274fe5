// The preview of remote channels on cascade position 0 (commands 108, 229 and 180):
// through the cascade VI input on a video-cascade display, and through PCIV preview
// channels, checked on the bind graph, the PCIV channels, the crop settings and the
// link messages that reach the further chip.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <vector>

#include "core/cascade_pciv_msgs.h"
#include "core/cascade_test_link.h"
#include "core/dsp_chan_counts.h"
#include "core/host_cmd.h"
#include "core/module_pool.h"
#include "core/wire/le.h"
#include "platform/mpi_pciv.h"
#include "platform/mpi_sys_calls.h"
#include "platform/mpi_vo.h"
#include "platform/mpi_vpss.h"
#include "vin/vi_preview.h"
#include "vin/vi_preview_test_util.h"
#include "vin/vi_start.h"
#include "vin/video_std.h"
#include "vin/vin_cmds.h"
#include "vin/vpss_grp.h"
#include "vout/vout_start.h"

namespace {

constexpr uint32_t kChan = 1;        // captured by position 1, our one further chip
constexpr uint32_t kCascadeGrp = 85;  // the cascade VPSS group of display 1
constexpr uint32_t kPreviewGrp = 87;  // in value pool 0 for the PCIV previews
constexpr uint32_t kZoomGrp = 80;

std::vector<uint32_t> Words(const SeenMsg& m) {
  std::vector<uint32_t> w(m.body.size() / 4);
  for (size_t i = 0; i < w.size(); ++i) w[i] = wire::RdLe32(m.body.data() + 4 * i);
  return w;
}

// viType 26: display 0 and 1 show the video cascade (mode 1), display 2 takes PCIV
// previews (mode 2); position 0 captures none of the eight channels.
class RemotePreviewTest : public CascadeLinkFixture {
 protected:
  void SetUp() override {
    CascadeLinkFixture::SetUp();
    std::memset(d_, 0, sizeof(*d_));
    d_->viType = 26;
    d_->encChanCnt = 8;
    d_->dspIdx = 0;
    d_->videoStd = 2;
    d_->vgaMode[0] = d_->vgaMode[1] = 111;
    g_DspChanCnt = {8, 0, 0, 4};
    InitCascadeChanMap();
    g_VideoCascadeInfo[1].vpssGrp = kCascadeGrp;
    plat::VoReset();
    DispRecordsForTest();
    plat::VpssReset();
    ResetPreviewState();
    InitModuleChan();
    InitModulePool();
    PutModulePool(0, kPreviewGrp);
    bHaveCvbsVo = 1;
    for (uint32_t c = 0; c < 8; ++c) {
      ViParam& p = viParam[c];
      p.ownerChip = GetChipOfChan(c);
      p.vs = 2;
      p.width = 1280;
      p.height = 720;
      p.sizeClass = 2;
      p.bStaticMode = 1;
    }
    VpssGrpCfg cfg = VpssDefaultCfg(2, 4, 1920, 1088);
    ASSERT_EQ(InitVpss(kZoomGrp, &cfg), 0);
    savedZoom_ = g_LiveZoomVpssGrp;
    g_LiveZoomVpssGrp = kZoomGrp;
  }
  void TearDown() override {
    g_LiveZoomVpssGrp = savedZoom_;
    for (VideoCascadeInfo& v : g_VideoCascadeInfo) v = {};
    ResetPreviewState();
    CascadeLinkFixture::TearDown();
  }
  static void Window(uint32_t dev, uint32_t chn, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t prio = 0) {
    VO_CHN_ATTR_S a{};
    a.u32Priority = prio;
    a.stRect = {static_cast<HI_S32>(x), static_cast<HI_S32>(y), w, h};
    SetVoWindow(dev, chn, a);
  }
  static int32_t Cmd108(uint32_t chan, uint32_t open, uint32_t voChn, uint32_t disp) {
    EncDispReq r{};
    r.voChn = voChn;
    r.disp = disp;
    return HostSetEncDspDisp(chan, &open, reinterpret_cast<uint8_t*>(&r));
  }
  static int32_t Cmd180(uint32_t chan, uint32_t on, uint32_t x, uint32_t y, uint32_t w, uint32_t h, uint32_t voChn,
                        uint32_t disp) {
    PreviewZoomReq z{};
    z.x = x, z.y = y, z.w = w, z.h = h, z.voChn = voChn, z.disp = disp;
    return HostPreviewZoom(chan, &on, reinterpret_cast<uint8_t*>(&z));
  }
  static PCIV_ATTR_S PcivAttr(uint32_t pcivChn) {
    PCIV_ATTR_S a{};
    EXPECT_EQ(HI_MPI_PCIV_GetAttr(static_cast<PCIV_CHN>(pcivChn), &a), HI_SUCCESS);
    return a;
  }
  // Display 0 in mode 2 with one 1280 x 720 window on VO channel 0, shown.
  void OpenPcivOnDisplay0() {
    g_VideoCascadeInfo[0].mode = 2;
    Window(0, 0, 0, 0, 1280, 720);
    ASSERT_EQ(Cmd108(kChan, 1, 0, 0), 0);
    ASSERT_EQ(WaitSeen(2).size(), 2u);
    ClearSeen();
  }
  // Nothing has reached the further chip (after time for a message in flight).
  bool NoneSeen() {
    usleep(20 * 1000);
    return WaitSeen(0).empty();
  }
  uint32_t savedZoom_ = 0;
};

TEST_F(RemotePreviewTest, CascadeViWindowsBindTheCascadeInputAndCloseTakesThemDown) {
  Window(0, 3, 480, 270, 960, 540);
  ASSERT_EQ(Cmd108(kChan, 1, 3, 0), 0);
  ExpectChn(SourceOf(HI_ID_VOU, 0, 3), HI_ID_VIU, 0, 32);
  plat::VoChnView v{};
  ASSERT_TRUE(plat::VoChnState(0, 3, &v));
  EXPECT_TRUE(v.enabled);
  EXPECT_EQ(v.zoom.stZoomRect.s32X, 480);  // the further chip's window, zoomed in
  EXPECT_EQ(v.zoom.stZoomRect.u32Height, 540u);
  EXPECT_EQ(viParam[kChan].bShowOnDisp[0], 1u);
  EXPECT_EQ(viParam[kChan].voChn[0], 3u);
  EXPECT_EQ(Cmd108(kChan, 1, 3, 0), -1);  // already shown
  // The display record names the window's feed, so that a new layout unbinds it.
  EXPECT_EQ(g_DispChanParam[0].srcType[3], kDispSrcLive);
  EXPECT_EQ(g_DispChanParam[0].srcChn[3], kChan);
  EXPECT_EQ(g_DispChanParam[0].srcAux[3], 32u);  // the cascade VI channel

  // A picture-in-picture window goes through the display's cascade VPSS group; 229
  // applies the remote channel on position 0.
  Window(1, 2, 0, 0, 640, 360, 1);
  std::vector<uint8_t> all(sizeof(AllEncDispEntry) * kAllEncDispEntries);
  AllEncDispEntry e{};
  e.bValid = e.bOpen = 1;
  e.req.voChn = 2;
  e.req.disp = 1;
  std::memcpy(all.data() + 2 * sizeof(e), &e, sizeof(e));
  uint32_t param = 0;
  ASSERT_EQ(HostSetAllEncDspDisp(0, &param, all.data()), 0);
  ExpectChn(SourceOf(HI_ID_VPSS, kCascadeGrp, 0), HI_ID_VIU, 0, 33);
  ExpectChn(SourceOf(HI_ID_VOU, 1, 2), HI_ID_VPSS, kCascadeGrp, 2);
  EXPECT_EQ(g_DispChanParam[1].srcType[2], kDispSrcLive);
  EXPECT_EQ(g_DispChanParam[1].srcChn[2], 2u);
  EXPECT_EQ(g_DispChanParam[1].srcAux[2], 33u);

  ASSERT_EQ(Cmd108(kChan, 0, 3, 0), 0);
  ASSERT_EQ(Cmd108(2, 0, 2, 1), 0);
  ExpectChn(SourceOf(HI_ID_VOU, 0, 3), -1, -1, -1);
  ExpectChn(SourceOf(HI_ID_VOU, 1, 2), -1, -1, -1);
  ExpectChn(SourceOf(HI_ID_VPSS, kCascadeGrp, 0), -1, -1, -1);
  ASSERT_TRUE(plat::VoChnState(0, 3, &v));
  EXPECT_FALSE(v.enabled);
  EXPECT_EQ(v.zoom.stZoomRect.u32Width, 0u);
  EXPECT_EQ(viParam[kChan].bShowOnDisp[0], 0u);
  EXPECT_EQ(viParam[2].bShowOnDisp[1], 0u);
  EXPECT_EQ(g_DispChanParam[0].srcType[3], kDispSrcNone);
  EXPECT_EQ(g_DispChanParam[1].srcType[2], kDispSrcNone);
  EXPECT_EQ(Cmd108(kChan, 0, 3, 0), 0);  // closing a closed window is harmless
  EXPECT_TRUE(NoneSeen());  // no link message on this path
}

TEST_F(RemotePreviewTest, PcivWindowMakesThePreviewChannelOnBothSidesAndCloseEndsIt) {
  Window(2, 4, 0, 0, 360, 290);
  ASSERT_EQ(Cmd108(kChan, 1, 4, 2), 0);
  constexpr uint32_t kPciv = kChan + 32;  // displays other than 0
  EXPECT_EQ(plat::PcivChnState(kPciv), 2);
  const PCIV_ATTR_S a = PcivAttr(kPciv);
  EXPECT_EQ(a.u32Width, 352u);  // the window's size: width a multiple of 16
  EXPECT_EQ(a.u32Height, 290u);
  EXPECT_EQ(a.u32Field, 4u);
  EXPECT_EQ(a.s32RemoteChip, 2);
  ExpectChn(SourceOf(HI_ID_VOU, 2, 4), HI_ID_PCIV, 0, kPciv);
  EXPECT_EQ(viParam[kChan].pcivChn[2], kPciv);
  EXPECT_EQ(viParam[kChan].bShowOnDisp[2], 1u);
  EXPECT_EQ(g_DispChanParam[2].srcType[4], kDispSrcLive);
  EXPECT_EQ(g_DispChanParam[2].srcChn[4], kChan);
  EXPECT_EQ(g_DispChanParam[2].srcAux[4], kPciv);

  std::vector<SeenMsg> s = WaitSeen(2);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].head.MsgType, PCIV_MSG_PREVIEW_CREATE);
  EXPECT_EQ(s[0].head.MsgLen, 164u);
  EXPECT_EQ(s[0].head.RetVal, 1u);  // command 108 waits for the further chip
  PcivPreviewCreateBody cb;
  std::memcpy(&cb, s[0].body.data(), sizeof(cb));
  EXPECT_EQ(cb.pcivChn, kPciv);
  EXPECT_EQ(cb.attr.u32Width, 352u);
  EXPECT_EQ(s[1].head.MsgType, PCIV_MSG_PREVIEW_BIND);
  EXPECT_EQ(Words(s[1]), (std::vector<uint32_t>{kPciv, kChan, 0, 2, 1, 0}));

  ClearSeen();
  ASSERT_EQ(Cmd108(kChan, 0, 4, 2), 0);
  EXPECT_EQ(plat::PcivChnState(kPciv), 0);
  ExpectChn(SourceOf(HI_ID_VOU, 2, 4), -1, -1, -1);
  plat::VoChnView v{};
  ASSERT_TRUE(plat::VoChnState(2, 4, &v));
  EXPECT_FALSE(v.enabled);
  EXPECT_EQ(viParam[kChan].bShowOnDisp[2], 0u);
  EXPECT_EQ(g_DispChanParam[2].srcType[4], kDispSrcNone);
  s = WaitSeen(2);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].head.MsgType, PCIV_MSG_SET_PCIV_UNBIND);
  EXPECT_EQ(Words(s[0]), (std::vector<uint32_t>{kPciv, kChan, 0, 2, 1, 0}));
  EXPECT_EQ(s[1].head.MsgType, PCIV_MSG_PCIV_DESTROY);
  EXPECT_EQ(Words(s[1]), std::vector<uint32_t>{kPciv});
}

TEST_F(RemotePreviewTest, LoneHdWindowTakesTheInputSizeThroughAPooledGroup) {
  OpenPcivOnDisplay0();
  EXPECT_EQ(plat::PcivChnState(kChan), 2);  // PCIV channel chan on display 0
  EXPECT_EQ(PcivAttr(kChan).u32Width, 1280u);
  ExpectChn(SourceOf(HI_ID_VPSS, kPreviewGrp, 0), HI_ID_PCIV, 0, kChan);
  ExpectChn(SourceOf(HI_ID_VOU, 0, 0), HI_ID_VPSS, kPreviewGrp, 2);
  uint8_t grp = 0;
  EXPECT_NE(GetModulePool(0, &grp), 0);  // the pool's one group is in use

  ASSERT_EQ(Cmd108(kChan, 0, 0, 0), 0);
  ExpectChn(SourceOf(HI_ID_VPSS, kPreviewGrp, 0), -1, -1, -1);
  ExpectChn(SourceOf(HI_ID_VOU, 0, 0), -1, -1, -1);
  ASSERT_EQ(GetModulePool(0, &grp), 0);
  EXPECT_EQ(grp, kPreviewGrp);  // and back in the pool
}

TEST_F(RemotePreviewTest, FailedPcivBindTakesThePreviewChannelDownAgain) {
  Window(2, 4, 0, 0, 352, 288);
  plat::MpiInjectFailure("HI_MPI_SYS_Bind", HI_ERR_SYS_BUSY, 1);
  EXPECT_NE(Cmd108(kChan, 1, 4, 2), 0);
  EXPECT_EQ(plat::PcivChnState(kChan + 32), 0);
  EXPECT_EQ(viParam[kChan].bShowOnDisp[2], 0u);
  std::vector<SeenMsg> s = WaitSeen(2);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].head.MsgType, PCIV_MSG_PREVIEW_CREATE);
  EXPECT_EQ(s[1].head.MsgType, PCIV_MSG_PCIV_DESTROY);  // the further chip's channel goes too
  // The window can be opened again.
  ASSERT_EQ(Cmd108(kChan, 1, 4, 2), 0);
  EXPECT_EQ(plat::PcivChnState(kChan + 32), 2);
}

TEST_F(RemotePreviewTest, PcivPictureSizeByWindowLayoutAndOutputMode) {
  struct Case {
    const char* what;
    uint32_t viType, vga, disp, wins, voChn, prio, sizeClass;
    uint32_t x, y, w, h;
    uint32_t wantW, wantH, wantVpss;
  } cases[] = {
      {"PIP window", 26, 111, 0, 4, 1, 1, 3, 0, 0, 640, 360, 1280, 720, 1},
      {"PIP outside 20 to 48: the input", 8, 111, 1, 1, 1, 1, 2, 0, 0, 640, 360, 1280, 720, 1},
      {"display 2 overflow", 26, 111, 2, 1, 1, 0, 2, 600, 500, 200, 100, 1280, 720, 0},
      {"display 2 past one edge only", 26, 111, 2, 1, 1, 0, 2, 600, 0, 200, 100, 192, 100, 0},
      {"lone window, 720p", 26, 111, 0, 1, 1, 0, 2, 0, 0, 1900, 1000, 1280, 720, 1},
      {"lone window, 1080 scaled", 26, 111, 0, 1, 1, 0, 3, 0, 0, 1900, 1001, 1424, 666, 1},
      {"lone window, 1080, 105 on 26", 26, 105, 0, 1, 1, 0, 3, 0, 0, 1900, 1001, 1888, 1000, 0},
      {"lone window, 1080, 105 on 28", 28, 105, 0, 1, 1, 0, 3, 0, 0, 1900, 1001, 1424, 666, 1},
      {"four windows", 26, 111, 0, 4, 3, 0, 2, 0, 0, 960, 540, 720, 360, 1},
      {"six windows, channel 0", 26, 111, 0, 6, 0, 0, 2, 0, 0, 1280, 720, 960, 480, 1},
      {"six windows, channel 1", 26, 111, 0, 6, 1, 0, 2, 0, 0, 650, 361, 640, 360, 0},
      {"four windows, vgaMode 103", 26, 103, 0, 4, 3, 0, 2, 0, 0, 650, 361, 640, 360, 0},
      {"display 1", 26, 111, 1, 1, 1, 0, 2, 0, 0, 650, 361, 640, 360, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    d_->viType = c.viType;
    d_->vgaMode[c.disp] = c.vga;
    g_DispChanParam[c.disp].winCnt = c.wins;
    g_VideoCascadeInfo[2].mode = 2;
    viParam[kChan].sizeClass = c.sizeClass;
    Window(PreviewScreenOf(c.disp).voDev, c.voChn, c.x, c.y, c.w, c.h, c.prio);
    uint32_t w = 0, h = 0, vpss = 9;
    ASSERT_EQ(GetPcivPreviewSize(kChan, c.disp, c.voChn, c.prio, &w, &h, &vpss), 0);
    EXPECT_EQ(w, c.wantW);
    EXPECT_EQ(h, c.wantH);
    EXPECT_EQ(vpss, c.wantVpss);
    g_DispChanParam[c.disp].winCnt = 1;
  }
}

// A status message from the further chip with a new standard re-makes the PCIV
// picture for the new input.
TEST_F(RemotePreviewTest, StatusChangeRemakesThePcivPreviewAtTheNewSize) {
  OpenPcivOnDisplay0();
  auto status = [&](uint32_t vs) {
    PcivMsg m{};
    m.head = {2, PCIV_MSG_CHAN_STATUS, 8 + sizeof(ChanStatusRec), 0};
    wire::WrLe32(m.body, kChan);
    wire::WrLe32(m.body + 4, kChan);
    wire::WrLe32(m.body + 8 + chan_status::kSignal * 4, 1);
    wire::WrLe32(m.body + 8 + chan_status::kInputStd * 4, vs);
    MasterHandleSlaveMsg(0, &m);
  };
  status(viParam[kChan].vs);  // nothing changed: nothing re-made
  EXPECT_TRUE(NoneSeen());

  uint32_t vs1080 = 0;
  while (vs1080 < kVideoStdCnt && VideoStdTable[vs1080].sizeClass != 3) ++vs1080;
  ASSERT_LT(vs1080, kVideoStdCnt);
  status(vs1080);
  ASSERT_EQ(viParam[kChan].width, 1920u);
  PCIV_ATTR_S a = PcivAttr(kChan);
  EXPECT_EQ(a.u32Width, 1920u);  // a 720p-class window takes the input's size
  EXPECT_EQ(a.u32Height, 1080u);
  EXPECT_EQ(plat::PcivChnState(kChan), 2);
  ExpectChn(SourceOf(HI_ID_VOU, 0, 0), HI_ID_VPSS, kPreviewGrp, 2);
  std::vector<SeenMsg> s = WaitSeen(4);
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0].head.MsgType, PCIV_MSG_SET_PCIV_UNBIND);
  EXPECT_EQ(s[1].head.MsgType, PCIV_MSG_PCIV_DESTROY);
  EXPECT_EQ(s[2].head.MsgType, PCIV_MSG_PREVIEW_CREATE);
  EXPECT_EQ(s[3].head.MsgType, PCIV_MSG_PREVIEW_BIND);

  // A 1080 input: opened at 3/4 of the window's width, re-made at 2/3 (vgaMode 111
  // on viType 26), multiples of 16 and 8.
  ASSERT_EQ(Cmd108(kChan, 0, 0, 0), 0);
  viParam[kChan].sizeClass = 3;
  ASSERT_EQ(Cmd108(kChan, 1, 0, 0), 0);
  EXPECT_EQ(PcivAttr(kChan).u32Width, 960u);
  ASSERT_EQ(ReconfigPcivPreview(kChan), 0);
  a = PcivAttr(kChan);
  EXPECT_EQ(a.u32Width, 848u);
  EXPECT_EQ(a.u32Height, 480u);

  // A window that is neither PIP nor alone on its display is left as it is.
  ClearSeen();
  g_DispChanParam[0].winCnt = 4;
  EXPECT_EQ(ReconfigPcivPreview(kChan), 0);
  EXPECT_EQ(PcivAttr(kChan).u32Width, 848u);
  EXPECT_TRUE(NoneSeen());
}

TEST_F(RemotePreviewTest, ZoomCropsTheCascadeOrPcivPicture) {
  // Video cascade: the whole cascade picture is 1920 x 1080.
  ASSERT_EQ(Cmd180(kChan, 1, 176, 144, 352, 288, 6, 0), 0);
  ExpectChn(SourceOf(HI_ID_VPSS, kZoomGrp, 0), HI_ID_VIU, 0, 32);
  ExpectChn(SourceOf(HI_ID_VOU, 0, 6), HI_ID_VPSS, kZoomGrp, 2);
  ExpectCrop(kZoomGrp, 480, 270, 960, 540);
  plat::VoChnView v{};
  ASSERT_TRUE(plat::VoChnState(0, 6, &v));
  EXPECT_TRUE(v.enabled);
  ASSERT_EQ(Cmd180(kChan, 0, 0, 0, 0, 0, 6, 0), 0);
  ExpectChn(SourceOf(HI_ID_VPSS, kZoomGrp, 0), -1, -1, -1);

  // PCIV: the picture of the window's PCIV channel, which must be shown.
  EXPECT_EQ(Cmd180(kChan, 1, 176, 144, 352, 288, 4, 2), HOST_CMD_BAD_PARAM);
  Window(2, 4, 0, 0, 352, 288);
  ASSERT_EQ(Cmd108(kChan, 1, 4, 2), 0);
  ASSERT_EQ(Cmd180(kChan, 1, 176, 144, 352, 288, 5, 2), 0);
  ExpectChn(SourceOf(HI_ID_VPSS, kZoomGrp, 0), HI_ID_PCIV, 0, kChan + 32);
  ExpectChn(SourceOf(HI_ID_VOU, 2, 5), HI_ID_VPSS, kZoomGrp, 4);
  ExpectCrop(kZoomGrp, 88, 72, 176, 144);
}

TEST_F(RemotePreviewTest, BadIndexesAndChannelsWithoutAPathAreRefused) {
  uint32_t w = 0, h = 0, vpss = 0;
  EXPECT_EQ(ConfigSlaveViToVo(8, 0, 0, 0, 0, 0, 1, 0), -1);
  EXPECT_EQ(ConfigSlaveViToVo(0, 36, 0, 0, 0, 0, 1, 0), -1);
  EXPECT_EQ(ConfigSlaveViToVo(0, 0xFFFFFFFFu, 0, 0, 0, 0, 0, 0), -1);
  EXPECT_EQ(GetPcivPreviewSize(32, 0, 0, 0, &w, &h, &vpss), -1);
  EXPECT_EQ(GetPcivPreviewSize(kChan, 8, 0, 0, &w, &h, &vpss), -1);
  EXPECT_EQ(GetPcivPreviewSize(kChan, 0, 36, 0, &w, &h, &vpss), -1);
  EXPECT_EQ(ReconfigPcivPreview(0xFFFFFFFFu), 0);

  struct Case {
    const char* what;
    uint32_t chan, voChn, disp;
  } cases[] = {
      {"VO channel 36", kChan, 36, 0},
      {"VO channel far out", kChan, 0x80000000u, 2},
      {"display 8", kChan, 0, 8},
      {"display 3 has no cascade path", kChan, 0, 3},
      {"owned by no position", 7, 0, 2},
  };
  viParam[7].ownerChip = kNoChip;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Cmd108(c.chan, 1, c.voChn, c.disp), HOST_CMD_BAD_PARAM);
    EXPECT_EQ(Cmd180(c.chan, 1, 0, 0, 16, 16, c.voChn, c.disp), HOST_CMD_BAD_PARAM);
  }
  for (uint32_t d = 0; d < 4; ++d) ExpectChn(SourceOf(HI_ID_VOU, static_cast<HI_S32>(d), 0), -1, -1, -1);
  EXPECT_EQ(plat::PcivChnState(kChan), 0);
  EXPECT_TRUE(NoneSeen());
}

}  // namespace
