/*
 * Drives the host commands for output mode and CVBS standard against a simulated platform and
 * checks what reaches devices, windows, HDMI and the transmitter. Each test begins with a started
 * output, places windows where it needs them, sends a command through a helper that captures the
 * printed text, and then reads the platform's view back. The call log is emptied after the start,
 * so a test that expects no calls sees only its own. Display records and the HDMI kind are globals
 * shared with the code under test.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/host_cmd.h"
#include "vin/vi_preview.h"
#include "vout/hdmi_out.h"
#include "vout/vo_chn.h"
#include "vout/vo_reconfig.h"
#include "vout/vout_cmds.h"
#include "vout/vout_start.h"
#include "vout/vout_test_fixture.h"

namespace {

class VoModeTest : public VoutFixture {
 protected:
  void SetUp() override {
    VoutFixture::SetUp();
    // The kind is a global that outlives a test, so it is set to unknown before the output starts.
    bDVIMode = kHdmiKindUnknown;
    Start();
  }
  // Can be called again after a test has changed the board variant. The start text stays in out_
  // for tests that check messages, and the call log is cleared last so that the start leaves no
  // entries.
  void Start() {
    plat::VoReset();
    testing::internal::CaptureStdout();
    AllocMenuBuf();
    InitVo();
    out_ = testing::internal::GetCapturedStdout();
    plat::MpiClearCallLog();
  }
  // A window of display `disp` as a layout leaves it.
  void Window(uint32_t disp, uint32_t chn, HI_S32 x, HI_S32 y, HI_U32 w, HI_U32 h) {
    // The rectangle must be in place before startVoChn runs. winCnt is raised to chn + 1 but never
    // lowered, because ReConfigVo visits only windows below it: channel 3 needs a count of at
    // least 4.
    DispRegion[disp][chn].stChnAttr.stRect = {x, y, w, h};
    std::string unused;
    uint32_t n = chn + 1;
    g_DispChanParam[disp].winCnt = n > g_DispChanParam[disp].winCnt ? n : g_DispChanParam[disp].winCnt;
    testing::internal::CaptureStdout();
    ASSERT_EQ(startVoChn(g_DispChanParam[disp].voDev, chn), 0);
    testing::internal::GetCapturedStdout();
  }
  // Replaces out_ with the text of this one command, so the start messages are gone after the
  // first call.
  int32_t Cmd(int32_t (*h)(uint32_t, uint32_t*, uint8_t*), uint32_t disp, uint32_t param) {
    testing::internal::CaptureStdout();
    const int32_t r = h(disp, &param, nullptr);
    out_ = testing::internal::GetCapturedStdout();
    return r;
  }
  // A log that does not exist reads as an empty string, which makes a search in it fail rather
  // than the read.
  std::string BoardLog() const {
    std::ifstream f(run_ + "/chip" + std::to_string(plat::LocalChipId()) + ".board.log");
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
  }
  std::string out_;
};


TEST_F(VoModeTest, ScalingRules) {
  // 960 * 1280 / 1920 is 640 and 540 * 1024 / 1080 is 512: each axis has its own factor.
  const RECT_S hd = ScaleRectHd({960, 540, 960, 540}, 1920, 1080, 1280, 1024);
  EXPECT_EQ(hd.s32X, 640);
  EXPECT_EQ(hd.s32Y, 512);
  EXPECT_EQ(hd.u32Width, 640u);
  EXPECT_EQ(hd.u32Height, 512u);
  // 641 * 1280 / 1920 gives 427, which becomes 426; the height 359 * 720 / 1080 gives 239, which
  // becomes 238.
  const RECT_S odd = ScaleRectHd({641, 361, 639, 359}, 1920, 1080, 1280, 720);  // rounded down to even
  EXPECT_EQ(odd.s32X, 426);
  EXPECT_EQ(odd.u32Width, 426u);
  EXPECT_EQ(odd.u32Height, 238u);
  // Only the vertical values move with the standard: 288 * 480 / 576 is 240. Going back to PAL
  // restores 288.
  const RECT_S ntsc = ScaleRectSd({8, 288, 360, 288}, 1);
  EXPECT_EQ(ntsc.s32X, 8);
  EXPECT_EQ(ntsc.s32Y, 240);
  EXPECT_EQ(ntsc.u32Width, 360u);
  EXPECT_EQ(ntsc.u32Height, 240u);
  const RECT_S pal = ScaleRectSd(ntsc, 2);
  EXPECT_EQ(pal.s32Y, 288);
}

TEST_F(VoModeTest, OutputModeChangeKeepsTheWindowsScaled) {
  // Channel 3 covers the lower right quarter of 1920 x 1080, so both its position and its size
  // must scale.
  Window(0, 3, 960, 540, 960, 540);
  plat::MpiClearCallLog();
  EXPECT_EQ(Cmd(HostSetVgaMode, 0, 111), 0);  // the current mode: nothing happens
  EXPECT_TRUE(Calls("HI_MPI_VO_").empty());
  ASSERT_EQ(Cmd(HostSetVgaMode, 0, 105), 0);
  EXPECT_EQ(dip_->vgaMode[0], 105u);
  const plat::VoChnView v = Chn(0, 3);
  EXPECT_TRUE(v.enabled);
  EXPECT_EQ(v.attr.stRect.s32X, 640);
  EXPECT_EQ(v.attr.stRect.u32Height, 512u);
  EXPECT_EQ(Dev(0).layer.stImageSize.u32Width, 1280u);
  EXPECT_EQ(g_DispChanParam[0].u32ScreenHeight, 1024u);
  EXPECT_EQ(PreviewScreenOf(0).width, 1280u);  // the preview's quarter-screen test follows
  EXPECT_EQ(PreviewScreenOf(0).height, 1024u);
  EXPECT_EQ(g_HifbLayerInfo[0].var.xres, 1280u);  // the menu layer took the new size
  EXPECT_TRUE(plat::VoGlobalState().pipEnabled);   // the PIP layer followed its device
  // The second change starts from the scaled window, not from the first layout: 512 * 720 / 1024
  // gives 360 lines.
  ASSERT_EQ(Cmd(HostSetVgaMode, 0, 107), 0);
  EXPECT_EQ(Chn(0, 3).attr.stRect.u32Height, 360u);
  EXPECT_EQ(Dev(0).pub.enIntfSync, VO_OUTPUT_720P60);
}

TEST_F(VoModeTest, OutputModeRefusals) {
  Window(0, 0, 0, 0, 1920, 1080);
  // Mode 109 is refused before the device is stopped, so the window, the device and the stored
  // mode all stay as they were.
  EXPECT_EQ(Cmd(HostSetVgaMode, 0, 109), HOST_CMD_BAD_PARAM);
  EXPECT_TRUE(Has(out_, "Invalid vgaMode 109\n"));
  EXPECT_EQ(dip_->vgaMode[0], 111u);
  EXPECT_TRUE(Chn(0, 0).enabled);
  EXPECT_TRUE(Dev(0).enabled);
  dip_->dispMode = 4;
  EXPECT_EQ(Cmd(HostSetVgaMode, 1, 105), HOST_CMD_BAD_CHAN);
  EXPECT_TRUE(Dev(1).enabled);
}

TEST_F(VoModeTest, CvbsStandardChangeMovesTheWindowLines) {
  // Start line and height are both 288 under PAL, so both must become 240 under NTSC while the
  // column 368 stays.
  Window(2, 1, 368, 288, 360, 288);
  EXPECT_EQ(Cmd(HostSetVoStandard, 0, 1), HOST_CMD_BAD_CHAN);
  EXPECT_EQ(Cmd(HostSetVoStandard, 2, 3), HOST_CMD_BAD_PARAM);
  EXPECT_EQ(dip_->voStandard, 2u);
  ASSERT_EQ(Cmd(HostSetVoStandard, 2, 1), 0);
  EXPECT_TRUE(Has(out_, "standard=1\n"));
  const plat::VoChnView v = Chn(2, 1);
  EXPECT_TRUE(v.enabled);
  EXPECT_EQ(v.attr.stRect.s32Y, 240);
  EXPECT_EQ(v.attr.stRect.u32Height, 240u);
  EXPECT_EQ(v.attr.stRect.s32X, 368);
  EXPECT_EQ(Dev(2).pub.enIntfSync, VO_OUTPUT_NTSC);
  EXPECT_EQ(Dev(2).layer.stImageSize.u32Height, 480u);
  EXPECT_EQ(g_DispChanParam[2].u32ScreenHeight, 480u);
  EXPECT_EQ(PreviewScreenOf(2).height, 480u);
  EXPECT_EQ(g_HifbLayerInfo[2].var.yres, 480u);
  // Display 0 is untouched.
  EXPECT_EQ(Dev(0).layer.stImageSize.u32Height, 1080u);
  // The repeated standard must return early: another pass would scale the 240 lines down once
  // more.
  plat::MpiClearCallLog();
  EXPECT_EQ(Cmd(HostSetVoStandard, 2, 1), 0);
  EXPECT_TRUE(Calls("HI_MPI_VO_").empty());
}

TEST_F(VoModeTest, HdmiMessagesWhenThePlatformFails) {
  // The text checked here comes from the start in SetUp; no test sink has been set up.
  EXPECT_TRUE(Has(out_, "-----------start hdmi ----------------------------------\n"));
  EXPECT_TRUE(Has(out_, "HI_MPI_HDMI_Init err = 0xa028800a\n"));
  EXPECT_TRUE(Has(out_, "HI_MPI_HDMI_Open err = 0xa028800a\n"));
  EXPECT_TRUE(Dev(0).enabled);  // VGA runs
}

TEST_F(VoModeTest, HotPlugEventSetsTheSinkKindAndItsLargestFormat) {
  struct Case {
    uint8_t ext;
    const char* line;
    int32_t kind;
  };
  // The two cases differ in EDID byte 126, the number of extension blocks: with one the sink
  // counts as HDMI, with none as DVI.
  for (const Case& c : {Case{1, "HDMI mode int\n", kHdmiKindHdmi}, Case{0, "DVI mode int\n", kHdmiKindDvi}}) {
    SCOPED_TRACE(c.line);
    std::vector<HI_U8> edid(256, 0);
    edid[0] = 0x00, edid[1] = 0xFF, edid[126] = c.ext;
    plat::HdmiSetTestSink(true, edid, {2, 7, 24, 21});
    // Forgets the kind found in the round before, so each case proves its own event.
    bDVIMode = kHdmiKindUnknown;
    plat::VoReset();
    testing::internal::CaptureStdout();
    InitVo();
    // The capture stays open until the event has been handled; otherwise its messages could be
    // missed.
    plat::HdmiWaitEvent();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(Has(out, "event is HI_HDMI_EVENT_HOTPLUG!!!\n"));
    EXPECT_TRUE(Has(out, c.line));
    EXPECT_TRUE(Has(out, "hdmi max_resolution w:1920 h:1080\n"));
    EXPECT_FALSE(Has(out, "HI_MPI_HDMI_Init err"));
    EXPECT_EQ(bDVIMode, c.kind);
    // Width and height share one word, width * 4096 + height: 1920 and 1080 give 7865400.
    EXPECT_EQ(dip_->hdmiMaxResolution, 1920u * 4096 + 1080);
    EXPECT_EQ(plat::HdmiAttr().enVideoFmt, 0);  // 1080P60 of vgaMode 111
    EXPECT_TRUE(Dev(1).enabled);                // re-configured and running
  }
}

TEST_F(VoModeTest, MaxResolutionAndSyncTables) {
  EXPECT_EQ(GetHdmiMaxResolution(), 1024u * 4096 + 768);  // capability not readable
  plat::HdmiSetTestSink(true, {}, {24, 34});
  // Format 24 alone gives 1280 x 1024, so the 34 after it replaces a larger size: the result is
  // not simply the largest entry.
  EXPECT_EQ(GetHdmiMaxResolution(), 1024u * 4096 + 768);  // 34 sets 1024 x 768
  plat::HdmiSetTestSink(true, {}, {24});
  EXPECT_EQ(GetHdmiMaxResolution(), 1280u * 4096 + 1024);
  plat::HdmiSetTestSink(true, {}, {33});
  EXPECT_EQ(GetHdmiMaxResolution(), 2048u * 4096 + 1152);  // at the width limit
  HI_S32 fmt = -1;
  struct Case {
    HI_S32 sync, fmt;
  };
  for (const Case& c : {Case{0, 11}, Case{10, 0}, Case{15, 24}, Case{18, 23}}) {
    ASSERT_TRUE(VoSyncToHdmiFmt(c.sync, &fmt));
    EXPECT_EQ(fmt, c.fmt);
  }
  testing::internal::CaptureStdout();
  EXPECT_FALSE(VoSyncToHdmiFmt(19, &fmt));
  EXPECT_TRUE(Has(testing::internal::GetCapturedStdout(), "Unkonw VO_INTF_SYNC_E value!\n"));
  // A failed conversion leaves the output argument alone; 23 is still the result of the last good
  // case.
  EXPECT_EQ(fmt, 23);
}

TEST_F(VoModeTest, TransmitterBoardProgramsTheTransmitter) {
  Variant(44, 3, 0);
  // SetUp has already started the fixture's own variant, so the output is started again for this
  // board.
  Start();
  EXPECT_EQ(Dev(0).pub.enIntfType, VO_INTF_VGA | VO_INTF_HDMI);
  EXPECT_EQ(Dev(1).pub.enIntfType, VO_INTF_BT1120);
  EXPECT_TRUE(Has(BoardLog(), "sii9024 ioctl 0x40107400 01 00 00 00 72 00 00 00 0a 00 00 00 00 00 00 00\n"));
  // With a dispMode up to 3 the transmitter follows display 1, so a mode change there must write
  // to it again.
  ASSERT_EQ(Cmd(HostSetVgaMode, 1, 107), 0);
  EXPECT_TRUE(Has(BoardLog(), "sii9024 ioctl 0x40107400 01 00 00 00 72 00 00 00 06 00 00 00 00 00 00 00\n"));
  testing::internal::CaptureStdout();
  // Mode 117 has no counterpart in the transmitter, so the call fails and both the lookup and its
  // caller print a message.
  EXPECT_EQ(SII9024_Init(g_DispChanParam[1].hdmiTxFd, 1, 114, 117), -1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(Has(out, "funs SII9024_GetVoMode vgaMode=117 error\n"));
  EXPECT_TRUE(Has(out, "voMode 117 SII9024_GetVoMode error\n"));
}

}  // namespace
