/*
 * Checks how the video output is configured and started for different board variants, display
 * modes and chip positions. The tests of the configuration functions look at the attributes they
 * fill in, while the start tests run InitVo or InitVoDev and read devices, layers and printed text
 * back from a simulated platform. The fixture's variant is changed before the start, because the
 * start derives interfaces, layers and buffers from it. Failures are injected by call name to
 * reach the error paths.
 */
#include <gtest/gtest.h>

#include "platform/mpi_sys_reg.h"
#include "vin/vi_preview.h"
#include "vout/hdmi_out.h"
#include "vout/menu_layer.h"
#include "vout/vo_cfg.h"
#include "vout/vo_dev.h"
#include "vout/vout_start.h"
#include "vout/vout_test_fixture.h"

namespace {

class VoStartTest : public VoutFixture {
 protected:
  // Returns the printed text, since several outcomes, such as a start that is not needed, are also
  // reported there.
  std::string RunInitVo() {
    testing::internal::CaptureStdout();
    InitVo();
    return testing::internal::GetCapturedStdout();
  }
  // A layer counts as open when its descriptor is above zero. The indices come out in ascending
  // order, so they can be compared with a plain list.
  static std::vector<uint32_t> OpenLayers() {
    std::vector<uint32_t> out;
    for (uint32_t l = 0; l < kHifbLayerCnt; ++l)
      if (g_HifbLayerInfo[l].fd > 0) out.push_back(l);
    return out;
  }
};

TEST_F(VoStartTest, VgaModeTableAndValidity) {
  struct Case {
    uint32_t mode, w, h;
    int32_t sync;
    bool valid;
  };
  // Having a timing does not make a mode valid: 109 and 112 to 114 have one and are still refused.
  // The unlisted modes 104 and 0 get the 1280 x 1024 timing and are invalid as well.
  const Case cases[] = {
      {103, 1024, 768, VO_OUTPUT_1024x768_60, true},   {105, 1280, 1024, VO_OUTPUT_1280x1024_60, true},
      {107, 1280, 720, VO_OUTPUT_720P60, true},        {109, 1920, 1080, VO_OUTPUT_1080I60, false},
      {111, 1920, 1080, VO_OUTPUT_1080P60, true},      {112, 1920, 1080, VO_OUTPUT_1080P50, false},
      {113, 1920, 1080, VO_OUTPUT_1080P30, false},     {114, 1920, 1080, VO_OUTPUT_1080P25, false},
      {104, 1280, 1024, VO_OUTPUT_1280x1024_60, false}, {0, 1280, 1024, VO_OUTPUT_1280x1024_60, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    const VgaModeTiming t = VgaModeTimingOf(c.mode);
    EXPECT_EQ(t.width, c.w);
    EXPECT_EQ(t.height, c.h);
    EXPECT_EQ(t.sync, c.sync);
    EXPECT_EQ(IsValidVgaMode(c.mode), c.valid);
  }
}

TEST_F(VoStartTest, HdInterfaceByVariantModeAndPosition) {
  struct Case {
    uint32_t viType, dispMode, dspIdx, voDev;
    HI_S32 intf;
  };
  // The same device changes its connectors with the variant, the display mode and the chip: device
  // 0 drives VGA alone with viType 20, adds HDMI with dispMode 4 or viType 44, and uses BT.1120
  // alone on a further chip.
  const Case cases[] = {
      {20, 0, 0, 0, VO_INTF_VGA},
      {20, 0, 0, 1, VO_INTF_HDMI},
      {20, 4, 0, 0, VO_INTF_VGA | VO_INTF_HDMI},
      {20, 4, 0, 1, VO_INTF_VGA | VO_INTF_HDMI},
      {44, 0, 0, 0, VO_INTF_VGA | VO_INTF_HDMI},
      {44, 0, 0, 1, VO_INTF_BT1120},
      {45, 4, 0, 0, VO_INTF_VGA | VO_INTF_HDMI | VO_INTF_BT1120},
      {20, 0, 1, 0, VO_INTF_BT1120},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "viType " << c.viType << " dispMode " << c.dispMode << " dev " << c.voDev);
    Variant(c.viType, 3, c.dspIdx, c.dispMode);
    VO_PUB_ATTR_S pub{};
    VO_VIDEO_LAYER_ATTR_S layer{};
    testing::internal::CaptureStdout();
    GetVoCfg_HD(c.voDev, &pub, &layer);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(pub.enIntfType, c.intf);
    // The fixture's mode 111 applies in every case, so timing, size and rate must not depend on
    // the interface chosen.
    EXPECT_EQ(pub.enIntfSync, VO_OUTPUT_1080P60);
    EXPECT_EQ(layer.stImageSize.u32Width, 1920u);
    EXPECT_EQ(layer.u32DispFrmRt, 60u);
  }
  // Only the HD devices on the first chip; nothing is filled for another.
  Variant(20, 3, 0);
  VO_PUB_ATTR_S pub{};
  // 77 is a marker; finding it again afterwards shows that the refused call wrote nothing into the
  // attributes.
  pub.enIntfType = 77;
  VO_VIDEO_LAYER_ATTR_S layer{};
  testing::internal::CaptureStdout();
  GetVoCfg_HD(2, &pub, &layer);
  EXPECT_TRUE(Has(testing::internal::GetCapturedStdout(), "Func: GetVoCfg_HD failed, voDev = 2\n"));
  EXPECT_EQ(pub.enIntfType, 77);
}

TEST_F(VoStartTest, Variant39ShowsTheInterlacedModesFromA720Image) {
  Variant(39, 3, 0);
  // GetVoCfg_HD fills in a configuration for 109 although IsValidVgaMode refuses it, so checking
  // the mode is left to the caller.
  dip_->vgaMode[0] = 109;
  VO_PUB_ATTR_S pub{};
  VO_VIDEO_LAYER_ATTR_S layer{};
  testing::internal::CaptureStdout();
  GetVoCfg_HD(0, &pub, &layer);
  testing::internal::GetCapturedStdout();
  // The output keeps 1920 x 1080 while the image behind it has 1280 x 720, so code that needs a
  // size must choose between the two rectangles.
  EXPECT_EQ(layer.stDispRect.u32Width, 1920u);
  EXPECT_EQ(layer.stDispRect.u32Height, 1080u);
  EXPECT_EQ(layer.stImageSize.u32Width, 1280u);
  EXPECT_EQ(layer.stImageSize.u32Height, 720u);
}

TEST_F(VoStartTest, DoubleFrameRule) {
  struct Case {
    uint32_t viType, dspIdx, casMode0;
    bool off;
  };
  // On the first chip the variant decides: 2 keeps double frame, 22 and 44 switch it off. The last
  // two rows show a further chip where the cascade mode of entry 0 decides for the same viType 2.
  const Case cases[] = {{2, 0, 0, false}, {22, 0, 0, true}, {44, 0, 0, true}, {2, 1, 1, true}, {2, 1, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "viType " << c.viType << " dspIdx " << c.dspIdx);
    Variant(c.viType, 3, c.dspIdx);
    g_VideoCascadeInfo[0].mode = c.casMode0;
    EXPECT_EQ(DoubleFrameOff(), c.off);
  }
}

TEST_F(VoStartTest, SdConfigFollowsTheStandard) {
  VO_PUB_ATTR_S pub{};
  VO_VIDEO_LAYER_ATTR_S layer{};
  // 0 selects PAL and 1 NTSC. The layer's frame rate is 30 for both; only timing and line count
  // differ.
  for (uint32_t std : {0u, 1u}) {
    g_SdStandard = std;
    GetVoCfg_SD(2, &pub, &layer);
    EXPECT_EQ(pub.enIntfType, VO_INTF_CVBS);
    EXPECT_EQ(pub.enIntfSync, std ? VO_OUTPUT_NTSC : VO_OUTPUT_PAL);
    EXPECT_EQ(pub.bDoubleFrame, HI_FALSE);
    EXPECT_EQ(layer.stImageSize.u32Height, std ? 480u : 576u);
    EXPECT_EQ(layer.u32DispFrmRt, 30u);
  }
}

TEST_F(VoStartTest, ThreeDisplaysStartWithHdmiFailingAndVgaRunning) {
  // The failing HDMI calls must not end the start: display 1's device is still enabled and the
  // closing OK message is printed.
  const std::string out = RunInitVo();
  EXPECT_TRUE(Has(out, "Func: InitVo, viType:20,dispMode:0  start\n"));
  EXPECT_TRUE(Has(out, "HI_MPI_HDMI_Init err = 0xa028800a\n"));
  EXPECT_TRUE(Has(out, "HI_MPI_HDMI_Open err = 0xa028800a\n"));
  EXPECT_TRUE(Has(out, "Func: InitVo, start OK\n"));
  const plat::VoDevView d0 = Dev(0), d1 = Dev(1), d2 = Dev(2);
  EXPECT_TRUE(d0.enabled && d0.layerEnabled);
  EXPECT_EQ(d0.pub.enIntfType, VO_INTF_VGA);
  EXPECT_EQ(d0.toleration, 1000u);
  EXPECT_EQ(d0.csc.u32Luma, 50u);
  EXPECT_TRUE(d1.enabled);
  EXPECT_EQ(d1.pub.enIntfType, VO_INTF_HDMI);
  EXPECT_TRUE(d2.enabled);
  EXPECT_EQ(d2.layer.stImageSize.u32Height, 576u);
  EXPECT_EQ(g_DispChanParam[0].u32ScreenWidth, 1920u);
  EXPECT_EQ(g_DispChanParam[2].u32ScreenHeight, 576u);
  EXPECT_EQ(s_astShowPara[1].u32Width, 1920u);
  EXPECT_EQ(s_astShowPara[2].u32Width, 720u);
  // The PIP layer sits on the menu display's device at a quarter of its size.
  const plat::VoGlobalView g = plat::VoGlobalState();
  EXPECT_EQ(g.pipDev, 0);
  EXPECT_TRUE(g.pipEnabled);
  // A quarter of the menu display's width of 1920.
  EXPECT_EQ(g.pip.stImageSize.u32Width, 480u);
  EXPECT_EQ(g.pip.u32DispFrmRt, 25u);
  EXPECT_EQ(OpenLayers(), (std::vector<uint32_t>{0, 1, 2, 4, 5, 6}));
  // Each open layer is cleared to transparent and set up by its table size.
  EXPECT_EQ(g_HifbLayerInfo[0].var.xres, 1920u);
  EXPECT_EQ(g_HifbLayerInfo[2].var.xres, 720u);
  EXPECT_EQ(g_HifbLayerInfo[5].var.yres_virtual, 64u);
  // One fill for each of the six open layers, so no layer is skipped or cleared twice.
  EXPECT_EQ(Calls("HI_TDE2_QuickFill").size(), 6u);
  EXPECT_TRUE(Has(VoLog(), "dev 1 pub intf=0x20 sync=10"));
}

TEST_F(VoStartTest, DispMode4LeavesDisplay1Off) {
  // The fourth argument is dispMode. With 4 the first device carries VGA and HDMI together, which
  // leaves no output for display 1.
  Variant(20, 3, 0, 4);
  RunInitVo();
  EXPECT_EQ(Dev(0).pub.enIntfType, VO_INTF_VGA | VO_INTF_HDMI);
  EXPECT_FALSE(Dev(1).enabled);
  EXPECT_TRUE(Dev(2).enabled);
  // Compared with the start of three displays, layers 1 and 4 are no longer opened.
  EXPECT_EQ(OpenLayers(), (std::vector<uint32_t>{0, 2, 5, 6}));
}

TEST_F(VoStartTest, SingleCursorVariantStartsDevices0And3) {
  // Here display 2 runs on device 3, so display and device numbers differ. Code that uses one in
  // place of the other works on the usual variants and fails on this one.
  Variant(4, 3, 0);
  RunInitVo();
  EXPECT_TRUE(Dev(0).enabled);
  EXPECT_FALSE(Dev(1).enabled);
  EXPECT_FALSE(Dev(2).enabled);
  EXPECT_TRUE(Dev(3).enabled);
  EXPECT_EQ(OpenLayers(), (std::vector<uint32_t>{0, 2, 3}));
  EXPECT_EQ(s_astShowPara[3].u32Width, 32u);
  EXPECT_EQ(g_DispChanParam[2].voDev, 3u);
  EXPECT_EQ(PreviewScreenOf(2).voDev, 3u);  // the preview binding opens display 2's windows there
}

TEST_F(VoStartTest, FurtherChipWithoutCascadeNeedsNoVo) {
  Variant(2, 3, 1);
  // A further chip drives an output only for the cascade. Without it InitVo returns before the
  // first VO call, which the empty call log proves.
  bUseVideoCascade = 0;
  const std::string out = RunInitVo();
  EXPECT_TRUE(Has(out, "Func: InitVo, dspIdx:1, bUseVideoCascade:0 not need vo\n"));
  EXPECT_TRUE(Calls("HI_MPI_VO_").empty());
}

TEST_F(VoStartTest, InvalidVgaModeLeavesTheDeviceStopped) {
  // Mode 109 has a timing but is not valid, so the start must stop at the validity check and not
  // merely at an unknown mode.
  dip_->vgaMode[0] = 109;
  testing::internal::CaptureStdout();
  InitVoDev(0);
  EXPECT_TRUE(Has(testing::internal::GetCapturedStdout(), "!!!!!!!!!!!!!!!!Invalid vgaMode 109\n"));
  EXPECT_FALSE(Dev(0).enabled);
}

TEST_F(VoStartTest, ZeroChannelBufferAndShortHdBuffers) {
  // Zero encoding gives device 2 a buffer length of 7. The second half uses variant 28, where
  // device 0 gets 3.
  dip_->bSupportZeroEncode = 1;
  testing::internal::CaptureStdout();
  InitVoDev(2);
  EXPECT_TRUE(Has(testing::internal::GetCapturedStdout(), "SetDispBufLen ok! VoDev=2,VoDevBuf=7\n"));
  EXPECT_EQ(Dev(2).bufLen, 7u);
  Variant(28, 3, 0);
  testing::internal::CaptureStdout();
  InitVoDev(0);
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(Dev(0).bufLen, 3u);
}

TEST_F(VoStartTest, EachStartFailurePrintsItsTextAndFails) {
  struct Case {
    const char* call;
    const char* text;
  };
  const Case cases[] = {
      {"HI_MPI_VO_Disable", "HI_MPI_VO_Disable VoDev 0 fail 0xa00f8003.\n"},
      {"HI_MPI_VO_SetPubAttr", "HI_MPI_VO_SetPubAttr fail 0xa00f8003.\n"},
      {"HI_MPI_VO_Enable", "HI_MPI_VO_Enable fail 0xa00f8003.\n"},
      {"HI_MPI_VO_SetPlayToleration", "Set play toleration failed with error code 0xa00f8003!\n"},
      {"HI_MPI_VO_SetVideoLayerAttr", "set video layer of dev 0 failed 0xa00f8003!\n"},
      {"HI_MPI_VO_EnableVideoLayer", "enable video layer of dev 0 failed with 0xa00f8003 !\n"},
  };
  // The attributes are built once before any failure is injected, so each case fails in the start
  // itself and not in its preparation.
  VO_PUB_ATTR_S pub{};
  VO_VIDEO_LAYER_ATTR_S layer{};
  testing::internal::CaptureStdout();
  GetVoCfg_HD(0, &pub, &layer);
  testing::internal::GetCapturedStdout();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    // Every round starts from a reset platform with one failing call. The failures are cleared at
    // the end of the round, or the next case would stop at the earlier one.
    plat::VoReset();
    plat::MpiInjectFailure(c.call, HI_ERR_VO_ILLEGAL_PARAM);
    testing::internal::CaptureStdout();
    EXPECT_EQ(StartVoDevAndLayer(0, &pub, &layer), -1);
    EXPECT_TRUE(Has(testing::internal::GetCapturedStdout(), c.text));
    plat::MpiClearFailures();
  }
}

TEST_F(VoStartTest, StopVoOutputClearsBit31OfBothOutputs) {
  // The values show that the other bits survive: 0x80000011 must become 0x11 and 0xFFFFFFFF must
  // become 0x7FFFFFFF.
  HI_MPI_SYS_SetReg(0x205CA000, 0x80000011);
  HI_MPI_SYS_SetReg(0x205CA800, 0xFFFFFFFF);
  testing::internal::CaptureStdout();
  EXPECT_EQ(StopVoOutput(), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "StopVoOutput HD\nStopVoOutput SD\n");
  HI_U32 v = 0;
  HI_MPI_SYS_GetReg(0x205CA000, &v);
  EXPECT_EQ(v, 0x11u);
  HI_MPI_SYS_GetReg(0x205CA800, &v);
  EXPECT_EQ(v, 0x7FFFFFFFu);
  // With the read failing, the function returns -1 and its message names the HD register.
  plat::MpiInjectFailure("HI_MPI_SYS_GetReg", 0x1234);
  testing::internal::CaptureStdout();
  EXPECT_EQ(StopVoOutput(), -1);
  EXPECT_TRUE(Has(testing::internal::GetCapturedStdout(), "HI_MPI_SYS_GetReg fail 0x00001234.addr=0x205ca000\n"));
}

TEST_F(VoStartTest, DisplayOfDeviceAndFrameRate) {
  // Cascade devices 8 and 9 map to displays 0 and 1, the same displays as devices 0 and 1.
  EXPECT_EQ(GetDispIdxByVoDev(8), 0u);
  EXPECT_EQ(GetDispIdxByVoDev(9), 1u);
  EXPECT_EQ(GetDispIdxByVoDev(2), 2u);
  EXPECT_EQ(GetDispIdxByVoDev(5), 3u);  // no display: the display count
  uint32_t d = 99;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(FindDispOfVoDev(5, "startVoChn", &d));
  EXPECT_TRUE(Has(testing::internal::GetCapturedStdout(), "startVoChn: no display uses voDev 5\n"));
  // A failed search leaves the caller's variable alone, so 99 survives. Callers must test the
  // result before using the index.
  EXPECT_EQ(d, 99u);
  // Without a match this lookup gives display 0 instead of the count, so its result cannot reveal
  // an unknown device.
  EXPECT_EQ(GetDispIdxByVoDevNoCascade(5), 0u);
  // With no displays the count is 0, so the not-found value of GetDispIdxByVoDev looks like
  // display 0.
  dip_->dispChanCnt = 0;
  EXPECT_EQ(GetDispIdxByVoDev(5), 0u);
  EXPECT_EQ(GetVoFrameRate(0), 60);
  EXPECT_EQ(GetVoFrameRate(2), 30);
  EXPECT_EQ(GetVoFrameRate(8), 60);
  // The variant alone lowers the rate of device 0 from 60 to 30; its output mode stays the same.
  dip_->viType = 2;
  EXPECT_EQ(GetVoFrameRate(0), 30);
}

TEST_F(VoStartTest, CascadeOutputOfAFurtherChip) {
  Variant(21, 3, 1);
  // Cascade use is a global switch, and both cascade entries need a mode before InitVo runs,
  // because the start reads them.
  bUseVideoCascade = 1;
  g_VideoCascadeInfo[0].mode = 1;
  g_VideoCascadeInfo[1].mode = 1;
  RunInitVo();
  const plat::VoGlobalView g = plat::VoGlobalState();
  EXPECT_TRUE(g.casAttrSet);
  EXPECT_EQ(g.cas.enCasMode, 1);
  EXPECT_EQ(g.cas.enCasRgn, 0);
  EXPECT_TRUE(g.casEnabled);
  const plat::VoDevView c8 = Dev(8), c9 = Dev(9);
  EXPECT_TRUE(c8.casDevEnabled && c9.casDevEnabled);
  EXPECT_EQ(c8.casPattern, 4u);
  // Each position shows the channel of the same number on both cascade devices.
  for (HI_S32 p = 0; p < VO_CAS_POSITIONS; ++p) {
    EXPECT_EQ(c8.casPosChn[p], p);
    EXPECT_EQ(c9.casPosChn[p], p);
  }
  const plat::VoDevView d0 = Dev(0);
  EXPECT_TRUE(d0.enabled);
  EXPECT_EQ(d0.pub.enIntfType, VO_INTF_BT1120);
  EXPECT_EQ(d0.vtth, 540u);
  // Double frame is off here because a further chip with cascade mode 1 in entry 0 meets the rule
  // checked in DoubleFrameRule.
  EXPECT_EQ(d0.pub.bDoubleFrame, HI_FALSE);
  EXPECT_FALSE(g.pipEnabled);  // only the first chip has the PIP layer
}

}  // namespace
