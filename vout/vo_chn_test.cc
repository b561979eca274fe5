/*
 * Checks the opening and closing of preview windows, the stop of a device, the layer reset and the
 * picture commands against a platform layer that logs its calls. The tests start from the state
 * InitVo leaves, with the call log emptied. They then compare the platform's view of a channel or
 * device, the display records and the logged calls, since a window is right only when these agree.
 * Where a step must make no platform call, the log is cleared just before it if earlier steps have
 * filled it. Injected failures show what the records keep when a call goes wrong.
 */
#include <gtest/gtest.h>

#include "core/cascade_test_sys.h"
#include "core/host_cmd.h"
#include "platform/mpi_sys.h"
#include "vout/vo_chn.h"
#include "vout/vo_dev.h"
#include "vout/vo_layer.h"
#include "vout/vout_cmds.h"
#include "vout/vout_start.h"
#include "vout/vout_test_fixture.h"

namespace {

class VoChnTest : public VoutFixture {
 protected:
  // InitVo assigns the voDev of the display records, which the channel functions need to find
  // their display. Its output and its platform calls are dropped, so that a test sees only its
  // own.
  void SetUp() override {
    VoutFixture::SetUp();
    testing::internal::CaptureStdout();
    InitVo();
    testing::internal::GetCapturedStdout();
    plat::MpiClearCallLog();
  }
  // Writes the rectangle straight into the entry that startVoChn and startPipChn read; the other
  // attributes stay as they were.
  static void Region(uint32_t disp, uint32_t chn, HI_S32 x, HI_S32 y, HI_U32 w, HI_U32 h) {
    DispRegion[disp][chn].stChnAttr.stRect = {x, y, w, h};
  }
};

TEST_F(VoChnTest, StartSetsTheRegionAndAnEnabledChannelIsLeftAlone) {
  Region(0, 3, 960, 540, 960, 540);
  ASSERT_EQ(startVoChn(0, 3), 0);
  const plat::VoChnView v = Chn(0, 3);
  EXPECT_TRUE(v.enabled);
  EXPECT_EQ(v.attr.stRect.s32X, 960);
  EXPECT_EQ(v.attr.stRect.u32Height, 540u);
  EXPECT_EQ(g_DispChanParam[0].bChnEnable[3], 1u);
  // Without this the calls of the first start would still be in the log, and the empty check below
  // would fail.
  plat::MpiClearCallLog();
  EXPECT_EQ(startVoChn(0, 3), 0);
  EXPECT_TRUE(Calls("HI_MPI_VO_").empty());
}

TEST_F(VoChnTest, StopUnbindsTheSourceThenDisables) {
  // Nothing bound and not enabled: nothing to do.
  EXPECT_EQ(stopVoChn(0, 4), 0);
  // The prefix is wider than in the other tests: it covers the SYS calls too, so this shows that
  // no binding was looked up either.
  EXPECT_TRUE(Calls("HI_MPI_").empty());
  StartSysForTest();
  Region(0, 4, 0, 0, 960, 540);
  ASSERT_EQ(startVoChn(0, 4), 0);
  const MPP_CHN_S src{HI_ID_VPSS, 3, 2}, dst{HI_ID_VOU, 0, 4};
  ASSERT_EQ(HI_MPI_SYS_Bind(&src, &dst), HI_SUCCESS);
  // The bind above does not touch the record, and stopVoChn unbinds only when srcType names a
  // source, so the test sets it by hand.
  g_DispChanParam[0].srcType[4] = kDispSrcLive;
  EXPECT_EQ(stopVoChn(0, 4), 0);
  MPP_CHN_S got{};
  // The lookup by destination must fail now, which shows that the binding itself is gone and not
  // just its record.
  EXPECT_NE(HI_MPI_SYS_GetBindbyDest(&dst, &got), HI_SUCCESS);
  EXPECT_EQ(g_DispChanParam[0].srcType[4], 0u);
  EXPECT_EQ(g_DispChanParam[0].bChnEnable[4], 0u);
  EXPECT_FALSE(Chn(0, 4).enabled);
}

TEST_F(VoChnTest, FailuresReportAndKeepTheFlags) {
  Region(0, 1, 0, 0, 960, 540);
  plat::MpiInjectFailure("HI_MPI_VO_EnableChn", HI_ERR_VO_BUSY);
  testing::internal::CaptureStdout();
  EXPECT_EQ(startVoChn(0, 1), HOST_CMD_BAD_PARAM);
  EXPECT_TRUE(Has(testing::internal::GetCapturedStdout(),
                  "In startVoChn line:"));
  EXPECT_EQ(g_DispChanParam[0].bChnEnable[1], 0u);
  // The injected failure was used up by the first start, so this one succeeds. That works because
  // the failed start left the flag at 0; it also provides the enabled channel for the stop below.
  ASSERT_EQ(startVoChn(0, 1), 0);
  plat::MpiInjectFailure("HI_MPI_VO_DisableChn", HI_ERR_VO_BUSY);
  testing::internal::CaptureStdout();
  EXPECT_EQ(stopVoChn(0, 1), -1);
  EXPECT_TRUE(Has(testing::internal::GetCapturedStdout(), "HI_MPI_VO_DisableChn,vo(0,1) ret=a00f8012!\n"));
  // The flag stays 1 because the channel was not disabled, so a later stop would try again.
  EXPECT_EQ(g_DispChanParam[0].bChnEnable[1], 1u);
}

TEST_F(VoChnTest, UnknownDeviceOrChannelIsRefusedWithALine) {
  testing::internal::CaptureStdout();
  EXPECT_EQ(startVoChn(5, 0), HOST_CMD_BAD_PARAM);
  EXPECT_EQ(startPipChn(5, 0), HOST_CMD_BAD_PARAM);
  EXPECT_EQ(stopVoChn(5, 0), -1);
  // Here the device is known and the channel is at fault, so the refusal comes from the range
  // check and not from the display lookup.
  EXPECT_EQ(startVoChn(0, 36), HOST_CMD_BAD_PARAM);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(Has(out, "startVoChn: no display uses voDev 5\n"));
  EXPECT_TRUE(Has(out, "stopVoChn: no display uses voDev 5\n"));
  EXPECT_TRUE(Has(out, "startVoChn: voChn 36 out of range\n"));
  EXPECT_TRUE(Calls("HI_MPI_VO_").empty());
  for (uint32_t d = 0; d < kDispRecCnt; ++d)
    for (uint32_t c = 0; c < kDispVoChnCnt; ++c) EXPECT_EQ(g_DispChanParam[d].bChnEnable[c], 0u);
}

TEST_F(VoChnTest, PipChannelIsSetAtTheOriginThenMoved) {
  Region(0, 2, 1440, 810, 480, 270);
  ASSERT_EQ(startPipChn(0, 2), 0);
  // The order matters as much as the calls: the position must be set before the channel is
  // enabled, or the window would first show at the origin.
  const std::vector<std::string> calls = Calls("HI_MPI_VO_");
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_EQ(calls[0], "HI_MPI_VO_SetChnAttr(dev=0 chn=2)");
  EXPECT_EQ(calls[1], "HI_MPI_VO_SetChnDispPos(dev=0 chn=2 x=1440 y=810)");
  EXPECT_EQ(calls[2], "HI_MPI_VO_EnableChn(dev=0 chn=2)");
  const plat::VoChnView v = Chn(0, 2);
  EXPECT_EQ(v.attr.u32Priority, 1u);
  // The platform keeps the rectangle at the origin and the place apart from it, while the
  // DispRegion entry checked below holds the real place again.
  EXPECT_EQ(v.attr.stRect.s32X, 0);
  EXPECT_EQ(v.posX, 1440);
  EXPECT_EQ(DispRegion[0][2].stChnAttr.stRect.s32X, 1440);
  EXPECT_EQ(DispRegion[0][2].stChnAttr.stRect.s32Y, 810);
}

TEST_F(VoChnTest, StopDeviceDisablesEnabledChannelsLayerAndDevice) {
  // Channels 0 and 5 leave a gap, so the stop has to pass over channels that are not enabled and
  // still reach the later one.
  for (uint32_t c : {0u, 5u}) {
    Region(1, c, 0, 0, 64, 64);
    ASSERT_EQ(startVoChn(1, c), 0);
  }
  EXPECT_EQ(StopVoDevice(1), 0);
  EXPECT_FALSE(Chn(1, 0).enabled);
  EXPECT_FALSE(Chn(1, 5).enabled);
  EXPECT_EQ(g_DispChanParam[1].bChnEnable[5], 0u);
  EXPECT_FALSE(Dev(1).layerEnabled);
  EXPECT_FALSE(Dev(1).enabled);
}

TEST_F(VoChnTest, CvbsLayerResetOnlyWithoutWindows) {
  EXPECT_EQ(ResetVoVideoLayer(2), 0);
  // With no window open on device 2 the reset does its work, seen as four VO calls.
  EXPECT_EQ(Calls("HI_MPI_VO_").size(), 4u);
  plat::MpiClearCallLog();
  Region(2, 0, 8, 0, 360, 288);
  ASSERT_EQ(startVoChn(2, 0), 0);
  plat::MpiClearCallLog();
  // Success is returned although nothing is done, so the empty log is the only sign that the open
  // window held the reset back. The same holds for device 0 on the next line.
  EXPECT_EQ(ResetVoVideoLayer(2), 0);
  EXPECT_EQ(ResetVoVideoLayer(0), 0);
  EXPECT_TRUE(Calls("HI_MPI_VO_").empty());
}

TEST_F(VoChnTest, PictureModesSetCscAndVgaGain) {
  struct Case {
    uint32_t mode;
    const char* line;
    uint32_t luma, sat, gain;
  };
  // Printed text and applied values are checked apart because they differ: mode 0 prints 50 for
  // luma and saturation, while the device receives 40 and 60. Mode 7 stands for a number without a
  // setting of its own and gets the default.
  const Case cases[] = {
      {0, "chan = 0 voDev=0 standard: u32Luma = 50, u32Contrast = 50, u32Satuature = 50, u32Hue = 50, u32Gain = 20\n",
       40, 60, 20},
      {1, "chan = 0,voDev=0 bright: u32Luma = 50, u32Contrast = 50, u32Satuature = 50, u32Hue = 50, u32Gain = 10\n", 60,
       45, 10},
      {2, "chan = 0 voDev=0 soft:", 45, 45, 10},
      {3, "chan = 0 voDev=0 glaring:", 50, 60, 25},
      {7, "chan = 0 voDev=0 default: u32Luma = 50", 50, 50, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    uint32_t m = c.mode;
    testing::internal::CaptureStdout();
    EXPECT_EQ(HostSetVoPictureMode(0, &m, nullptr), 0);
    EXPECT_TRUE(Has(testing::internal::GetCapturedStdout(), c.line));
    const plat::VoDevView v = Dev(0);
    EXPECT_EQ(v.csc.u32Luma, c.luma);
    EXPECT_EQ(v.csc.u32Satuature, c.sat);
    EXPECT_EQ(v.vga.u32Gain, c.gain);
    // The mode changes the VGA gain but leaves the VGA luma at 50, whatever the CSC luma is.
    EXPECT_EQ(v.vga.u32Luma, 50u);
  }
  // Display 1 is served only with dispMode 0 to 3; display 2 never.
  uint32_t m = 1;
  dip_->dispMode = 4;
  plat::MpiClearCallLog();
  // Both calls return 0, so only the empty log shows that the displays were not served.
  EXPECT_EQ(HostSetVoPictureMode(1, &m, nullptr), 0);
  EXPECT_EQ(HostSetVoPictureMode(2, &m, nullptr), 0);
  EXPECT_TRUE(Calls("HI_MPI_VO_").empty());
}

TEST_F(VoChnTest, BrightnessOnlyOnTheCvbsDisplayAndOnItsGraphicsLayer) {
  uint32_t bri = 70;
  EXPECT_EQ(HostSetVoBrightness(0, &bri, nullptr), HOST_CMD_BAD_CHAN);
  EXPECT_EQ(HostSetVoBrightness(1, &bri, nullptr), HOST_CMD_BAD_CHAN);
  EXPECT_EQ(HostSetVoBrightness(2, &bri, nullptr), 0);
  EXPECT_EQ(Dev(2).csc.u32Luma, 70u);
  // The command reaches two places, the device's CSC and that of the graphics layer, and both must
  // carry the new luma.
  const VO_CSC_S g = plat::VoGlobalState().gfxCsc[2];
  EXPECT_EQ(g.enCscMatrix, 5);
  EXPECT_EQ(g.u32Luma, 70u);
  EXPECT_EQ(g.u32Contrast, 50u);
  plat::MpiInjectFailure("HI_MPI_VO_SetGfxLayerCSC", HI_ERR_VO_BUSY);
  testing::internal::CaptureStdout();
  EXPECT_EQ(HostSetVoBrightness(2, &bri, nullptr), -1);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(Has(out, "HI_MPI_VO_SetGfxLayerCSC 2 failed with 0xa00f8012 !\n"));
  EXPECT_TRUE(Has(out, "HostSetVoBrightness bri=70,param=70\n"));
  bri = 101;
  EXPECT_EQ(HostSetVoBrightness(2, &bri, nullptr), HOST_CMD_BAD_PARAM);
  // The value 101 was refused before it reached the device, which still has the 70 set earlier.
  EXPECT_EQ(Dev(2).csc.u32Luma, 70u);
}

}  // namespace
