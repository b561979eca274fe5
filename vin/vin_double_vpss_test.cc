// The double-VPSS plan of a local 1080 input with a second group, and the capture
// frame-rate rule, against the platform's bind graph and call log.
#include "vin/vpss_double.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/cascade_test_sys.h"
#include "core/task_status.h"
#include "platform/mpi_venc.h"
#include "venc/enc_ctrl.h"
#include "vin/vi_cap_fps.h"
#include "vin/vin_test_fixture.h"
#include "vin/vpss_cvbs_win.h"
#include "vin/vpss_grp.h"
#include "vin/vpss_prescale.h"

namespace {

// The sub-stream encoder of channel 0 uses record 32, the offset the plan adds to a channel to
// find its sub record. MakeEncoder uses the same number for the VENC group and channel, so log
// entries with chn=32 belong to the sub encoder.
constexpr uint32_t kChan = 0;
constexpr uint32_t kMainGrp = 0;
constexpr uint32_t kSecondGrp = 4;  // chan + encChanCnt
constexpr uint32_t kSubRec = kChan + 32;
constexpr HI_S32 kFail = static_cast<HI_S32>(0xA0078003);

// Comparisons go through EXPECT_TRUE(a == b) because EXPECT_EQ does its comparison inside gtest's
// templates, where an operator from this unnamed namespace is not found.
bool operator==(const MPP_CHN_S& a, const MPP_CHN_S& b) {
  return a.enModId == b.enModId && a.s32DevId == b.s32DevId && a.s32ChnId == b.s32ChnId;
}

// The source bound to `dest` as the platform reports it, or {-1, -1, -1}.
MPP_CHN_S SourceOf(MPP_CHN_S dest) {
  // A failed lookup returns a fresh {-1, -1, -1} instead of s, so the result compares equal to
  // kNone whatever the call wrote.
  MPP_CHN_S s{-1, -1, -1};
  if (HI_MPI_SYS_GetBindbyDest(&dest, &s) != HI_SUCCESS) return {-1, -1, -1};
  return s;
}
MPP_CHN_S Vpss(uint32_t grp, uint32_t port) { return {HI_ID_VPSS, static_cast<HI_S32>(grp), static_cast<HI_S32>(port)}; }
const MPP_CHN_S kVi{HI_ID_VIU, 0, 0};
const MPP_CHN_S kNone{-1, -1, -1};
// The sub encoder is fed through its VENC group, so its bind is looked up on the group module and
// not on the encoder channel.
const MPP_CHN_S kSubEncIn{HI_ID_GROUP, static_cast<HI_S32>(kSubRec), 0};

// The entry must match a whole log line, so expected strings carry the exact argument text, such
// as "HI_MPI_VPSS_ResetGrp(grp=4)".
bool Logged(const std::string& entry) {
  auto log = plat::MpiCallLog();
  return std::find(log.begin(), log.end(), entry) != log.end();
}

// Sets up one 1080-line, 25 fps input with two VPSS groups, a 1920x1080 main encoder and a 704x576
// sub encoder. Each test changes only what its case is about, runs the plan, and then reads the
// bind graph, the group state and the call log.
class DoubleVpssTest : public VinFixture {
 protected:
  void SetUp() override {
    VinFixture::SetUp();
    StartSysForTest();
    plat::VencResetAll();
    ResetEncRecords();
    ResetCvbsSources();
    // The encoder port and the CVBS records are global state outside the fixture's zeroed blocks,
    // so they are put back here for every test.
    SetVpssEncPort(0);
    Board(22, 4);
    ViParam& p = viParam[kChan];
    p.bDoubleVpss = 1;
    p.mainVpssGrp = kMainGrp;
    p.secondVpssGrp = kSecondGrp;
    p.width = 1920;
    p.height = 1080;
    p.vs = 13;
    p.fps = p.capFps = 25;
    p.sizeClass = 3;
    // State 2 stands for no HD window on either group. A zeroed field would read as a window on
    // the main group and keep that group at the input's full size and rate.
    for (uint32_t d = 0; d < kViDispCnt; ++d) p.dispPathState[d] = p.secondPathState[d] = 2;
    VpssGrpCfg cfg = VpssDefaultCfg(0, 4, 1920, 1080);
    ASSERT_EQ(InitVpss(kMainGrp, &cfg), 0);
    ASSERT_EQ(InitVpss(kSecondGrp, &cfg), 0);
    // Only the main group starts with the VI input. The second group's input stays unbound, so a
    // later bind there shows that the plan asked for it.
    MPP_CHN_S in = Vpss(kMainGrp, 0);
    ASSERT_EQ(HI_MPI_SYS_Bind(&kVi, &in), HI_SUCCESS);
    ViChnAttr a{};
    a.stCapRect = {0, 0, 1920, 1080};
    a.stDestSize = {1920, 1080};
    a.enPixFormat = PIXEL_FORMAT_YUV_SEMIPLANAR_420;
    a.s32SrcFrameRate = a.s32FrameRate = -1;
    ASSERT_EQ(HI_MPI_VI_SetChnAttr(0, &a), HI_SUCCESS);
    MakeEncoder(kChan, 1920, 1080, 25);
    MakeEncoder(kSubRec, 704, 576, 25);
    // Clearing the log last keeps the calls of this setup out of what a test finds.
    plat::MpiClearCallLog();
  }
  void TearDown() override {
    plat::VencResetAll();
    ResetEncRecords();
    VinFixture::TearDown();
  }
  // Makes or remakes the encoder of a record at the given size and rate. An ASSERT in here ends
  // only this helper, not the test that called it.
  void MakeEncoder(uint32_t rec, uint32_t w, uint32_t h, uint32_t fps) {
    EncCtrl& e = encCtrl[rec];
    e.bValid = e.bEncoderMade = 1;
    e.VeGroup = e.VeChn = rec;
    VENC_CHN_ATTR_S a{};
    a.enType = kVencPayloadH264;
    a.stAttrH264e.u32MaxPicWidth = a.stAttrH264e.u32PicWidth = w;
    a.stAttrH264e.u32MaxPicHeight = a.stAttrH264e.u32PicHeight = h;
    a.enRcMode = VENC_RC_MODE_H264VBR;
    // The fourth value is the target frame rate, which the plan reads back from the VBR attributes
    // because the mode set above is not a CBR one.
    a.stAttrH264Vbr = {25, 1, 25, fps, 2048, 35, 20};
    // The channel goes before its group, and the results are ignored because on the first call for
    // a record there is nothing to destroy.
    HI_MPI_VENC_DestroyChn(static_cast<VENC_CHN>(rec));
    HI_MPI_VENC_DestroyGroup(static_cast<VENC_GRP>(rec));
    ASSERT_EQ(HI_MPI_VENC_CreateGroup(static_cast<VENC_GRP>(rec)), HI_SUCCESS);
    ASSERT_EQ(HI_MPI_VENC_CreateChn(static_cast<VENC_CHN>(rec), &a), HI_SUCCESS);
  }
  plat::VpssGrpInfo Info(uint32_t grp) {
    plat::VpssGrpInfo i{};
    EXPECT_TRUE(plat::VpssGetInfo(static_cast<HI_S32>(grp), &i));
    return i;
  }
};

// Each case breaks one entry condition of the plan. The result must be 0 with an empty call log,
// so no platform call was made before the check.
TEST_F(DoubleVpssTest, ChannelsOutsideThePlanAreLeftAlone) {
  struct Case {
    const char* what;
    uint32_t chan;
    void (*set)(ViParam&);
  } cases[] = {
      {"no second group", kChan, [](ViParam& p) { p.bDoubleVpss = 0; }},
      {"captured by another chip", kChan, [](ViParam& p) { p.ownerChip = 1; }},
      {"closed", kChan, [](ViParam& p) { p.bClosed = 1; }},
      {"at encChanCnt", 4, [](ViParam&) {}},
      {"beyond the records", 40, [](ViParam&) {}},
  };
  // Channel 4 gets a full copy of the double-VPSS settings, so only its position at encChanCnt (4)
  // can keep the plan away from it.
  viParam[4] = viParam[kChan];
  const ViParam saved = viParam[kChan];
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The saved parameters are restored before each case, so one case's broken condition cannot
    // hide the next one's.
    viParam[kChan] = saved;
    // Channel 40 has no parameter record, so its setter must not index the array.
    if (c.chan < kViParamCnt) c.set(viParam[c.chan]);
    plat::MpiClearCallLog();
    EXPECT_EQ(ReconfigDoubleVpss(c.chan), 0);
    EXPECT_TRUE(plat::MpiCallLog().empty());
    // A plan that had started would have written kSubSrcNone (2) here before binding anything; 0
    // shows that the word was not touched.
    EXPECT_EQ(encCtrl[kSubRec].bSubFromSecondVpss, 0u);
  }
}

// Target size and main-group rate by the main encoder and the HD previews.
TEST_F(DoubleVpssTest, PlansPreScaleAndMainGroupRate) {
  struct Case {
    const char* what;
    uint32_t encW, encH, encFps;
    uint32_t hdOnMain;
    bool preScale;
    uint32_t portW, portH;  // the second group's encoder port in pre-scale mode
    HI_S32 src, dst;
  } cases[] = {
      {"1600x900 at 15: pre-scaled, capture rate to encoder rate", 1600, 900, 15, 0, true, 1600, 900, 25, 15},
      {"1280x720: pre-scaled, 720p area needs no rate control", 1280, 720, 15, 0, true, 1280, 720, -1, -1},
      {"704x576: target raised to 1280x720", 704, 576, 15, 0, true, 1280, 720, -1, -1},
      {"1920x1080 at 6: not pre-scaled, target raised to 12", 1920, 1080, 6, 0, false, 0, 0, 25, 12},
      {"1920x1080 at the capture rate: no rate control", 1920, 1080, 25, 0, false, 0, 0, -1, -1},
      {"HD window on the main group: the input's size and rate", 1280, 720, 15, 1, false, 0, 0, -1, -1},
  };
  // The task counters live for the whole test program; count this test's passes only.
  const uint32_t passesBefore = g_TaskStatus[100 + kChan].pos[83];
  // The cases run on the state the previous one left, so they also check that pre-scaling is
  // undone: the 1920x1080 rows follow pre-scaled ones and must find the main group back on the VI
  // input.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeEncoder(kChan, c.encW, c.encH, c.encFps);
    // State 0 on display 1 puts an HD window on the main group. In the last case this overrides
    // the 1280x720 encoder: the target becomes 1920x1080 at 25 to 25, which gives neither
    // pre-scaling nor rate control.
    viParam[kChan].dispPathState[1] = c.hdOnMain ? 0 : 2;
    ASSERT_EQ(ReconfigDoubleVpss(kChan), 0);
    const plat::VpssGrpInfo mainInfo = Info(kMainGrp);
    EXPECT_EQ(mainInfo.frameRate.s32SrcFrmRate, c.src);
    EXPECT_EQ(mainInfo.frameRate.s32DstFrmRate, c.dst);
    // The call itself is checked too: -1/-1 must be sent to the group, since skipping it would
    // leave the rate of the case before in force.
    EXPECT_TRUE(Logged("HI_MPI_VPSS_SetGrpFrameRate(grp=0 " + std::to_string(c.src) + "/" + std::to_string(c.dst) +
                       ")"));
    if (c.preScale) {
      // With pre-scaling the picture runs from VI through the second group's encoder port, here
      // port 0, into the main group's input.
      EXPECT_TRUE(SourceOf(Vpss(kMainGrp, 0)) == Vpss(kSecondGrp, 0));
      const plat::VpssGrpInfo sec = Info(kSecondGrp);
      EXPECT_EQ(sec.chnMode[0].enChnMode, VPSS_CHN_MODE_USER);
      EXPECT_EQ(sec.chnMode[0].u32Width, c.portW);
      EXPECT_EQ(sec.chnMode[0].u32Height, c.portH);
      // Pre-scaling needs the second group's input.
      EXPECT_TRUE(SourceOf(Vpss(kSecondGrp, 0)) == kVi);
    } else {
      EXPECT_TRUE(SourceOf(Vpss(kMainGrp, 0)) == kVi);
    }
    // Both groups are reset once the plan stands.
    EXPECT_TRUE(Logged("HI_MPI_VPSS_ResetGrp(grp=0)"));
    EXPECT_TRUE(Logged("HI_MPI_VPSS_ResetGrp(grp=4)"));
    plat::MpiClearCallLog();
  }
  // Word 83 is bumped after both locks are released, so its growth by one per case shows that
  // every pass got through the locked part.
  EXPECT_EQ(g_TaskStatus[100 + kChan].pos[83] - passesBefore, std::size(cases));
}

// Which group and port feed the sub-stream encoder, and whether the second group
// keeps its input.
TEST_F(DoubleVpssTest, ChoosesTheSubEncoderPortAndFeedsTheSecondGroup) {
  struct Case {
    const char* what;
    uint32_t mainFps;
    uint32_t bSubStarted;
    uint32_t hdPrevPortOnMain;  // 5: no HD window
    uint32_t encPort;
    uint32_t encW;
    MPP_CHN_S subSrc;
    uint32_t word;
    MPP_CHN_S secondIn;
    HI_S32 field;
  } cases[] = {
      {"main group at full rate", 25, 1, 5, 0, 1920, Vpss(kMainGrp, 1), 0, kNone, 1},
      {"HD window on main port 1", 25, 0, 1, 0, 1920, Vpss(kMainGrp, 2), 0, kNone, 1},
      {"main group thinned below the sub rate", 12, 1, 5, 0, 1920, Vpss(kSecondGrp, 1), 1, kVi, 0},
      {"thinned, sub stopped: second group let go", 12, 0, 5, 0, 1920, Vpss(kSecondGrp, 1), 1, kNone, 1},
      {"pre-scaled on encoder port 1", 12, 1, 5, 1, 1600, Vpss(kSecondGrp, 2), 1, kVi, 0},
  };
  // The sub encoder's own target stays at 25 fps throughout. A main group at 25 can feed it, while
  // one thinned to 12 cannot and the second group takes over.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // In the last case the pre-scaled picture leaves the second group on port 1, so the sub
    // encoder has to move on to port 2.
    SetVpssEncPort(c.encPort);
    MakeEncoder(kChan, c.encW, c.encW == 1920 ? 1080 : 900, c.mainFps);
    // bRecvPic is what marks the sub encoder as started. While it is 0 the sub encoder is still
    // bound to its port, but it does not keep the second group's input alive.
    encCtrl[kSubRec].bRecvPic = c.bSubStarted;
    ViParam& p = viParam[kChan];
    // Both words are set: the chosen group holds the main group at full size and rate, and the
    // current source makes the plan count the window's port as taken.
    p.dispPathState[0] = p.secondPathState[0] = c.hdPrevPortOnMain < 5 ? 0 : 2;
    p.prevPort[0] = c.hdPrevPortOnMain < 5 ? c.hdPrevPortOnMain : 0;
    p.voDev[0] = 0;
    p.voChn[0] = 3;
    ASSERT_EQ(ReconfigDoubleVpss(kChan), 0);
    EXPECT_TRUE(SourceOf(kSubEncIn) == c.subSrc);
    EXPECT_EQ(encCtrl[kSubRec].bSubFromSecondVpss, c.word);
    EXPECT_TRUE(SourceOf(Vpss(kSecondGrp, 0)) == c.secondIn);
    // The selection is 0 when a started sub encoder on the second group is over half the input
    // height: 2 * 576 = 1152 is more than 1080. With the sub stopped and no pre-scaling it is 1.
    EXPECT_TRUE(Logged("HI_MPI_VPSS_SetGrpField(grp=4 sel=" + std::to_string(c.field) + ")"));
    plat::MpiClearCallLog();
  }
}

// A window moves between the groups without changing its port: at 12 fps its source goes from main
// port 2 to second port 2, and at 25 fps it goes back.
TEST_F(DoubleVpssTest, HdPreviewMovesToTheSecondGroupWhenTheMainGroupIsThinned) {
  ViParam& p = viParam[kChan];
  p.dispPathState[0] = 1;
  // The current source must agree with the bind made below, because the plan picks the windows to
  // move by this word and not by the bind graph.
  p.secondPathState[0] = 0;
  p.prevPort[0] = 2;
  p.voDev[0] = 0;
  p.voChn[0] = 7;
  const MPP_CHN_S vo{HI_ID_VOU, 0, 7};
  MPP_CHN_S src = Vpss(kMainGrp, 2);
  ASSERT_EQ(HI_MPI_SYS_Bind(&src, &vo), HI_SUCCESS);
  MakeEncoder(kChan, 1920, 1080, 12);
  ASSERT_EQ(ReconfigDoubleVpss(kChan), 0);
  EXPECT_TRUE(SourceOf(vo) == Vpss(kSecondGrp, 2));
  EXPECT_EQ(p.secondPathState[0], 1u);
  // The moved window alone keeps the second group's input here, as the sub encoder is not started.
  EXPECT_TRUE(SourceOf(Vpss(kSecondGrp, 0)) == kVi);
  // Back at full rate the window returns to the main group and the second group is let go.
  MakeEncoder(kChan, 1920, 1080, 25);
  ASSERT_EQ(ReconfigDoubleVpss(kChan), 0);
  EXPECT_TRUE(SourceOf(vo) == Vpss(kMainGrp, 2));
  EXPECT_EQ(p.secondPathState[0], 0u);
  EXPECT_TRUE(SourceOf(Vpss(kSecondGrp, 0)) == kNone);
}

// The sub encoder is bound before the CVBS window and takes port 1, the first one free. The window
// therefore gets port 2, set to its own 352x288.
TEST_F(DoubleVpssTest, CvbsWindowTakesAFreeMainPortAtItsOwnSize) {
  ViParam& p = viParam[kChan];
  p.bShowOnDisp[kCvbsDisp] = 1;
  p.voDev[kCvbsDisp] = 2;
  p.voChn[kCvbsDisp] = 5;
  // Elements 2 and 3 of the rectangle are the width and height that the plan reads for the window;
  // a zero in either would count as no known size.
  p.dispRect[kCvbsDisp][2] = 352;
  p.dispRect[kCvbsDisp][3] = 288;
  const MPP_CHN_S vo{HI_ID_VOU, 2, 5};
  for (int pass = 0; pass < 2; ++pass) {  // the second pass undoes and redoes the binds
    SCOPED_TRACE(pass);
    ASSERT_EQ(ReconfigDoubleVpss(kChan), 0);
    // Port 1 went to the sub encoder; the window takes port 2 of the main group.
    EXPECT_TRUE(SourceOf(kSubEncIn) == Vpss(kMainGrp, 1));
    EXPECT_TRUE(SourceOf(vo) == Vpss(kMainGrp, 2));
    const plat::VpssGrpInfo info = Info(kMainGrp);
    EXPECT_EQ(info.chnMode[2].enChnMode, VPSS_CHN_MODE_USER);
    EXPECT_EQ(info.chnMode[2].u32Width, 352u);
    EXPECT_EQ(info.chnMode[2].u32Height, 288u);
    // The 9s differ from both expected values, so the checks below cannot pass on values that were
    // left unwritten.
    uint32_t grp = 9, port = 9;
    ASSERT_TRUE(GetCvbsSource(5, &grp, &port));
    EXPECT_EQ(grp, kMainGrp);
    EXPECT_EQ(port, 2u);
    EXPECT_EQ(p.bCvbsOnSecond, 0u);
  }
  // Unbinding the window gives the port back the group's size.
  UnBindVpssToCvbs(kChan);
  EXPECT_TRUE(SourceOf(vo) == kNone);
  EXPECT_EQ(Info(kMainGrp).chnMode[2].enChnMode, VPSS_CHN_MODE_AUTO);
}

// The group rate is the one platform call whose failure ends the plan early. Everything after it
// must be left undone, and both locks must be free again.
TEST_F(DoubleVpssTest, FailedGroupRateReleasesBothLocksAndReturnsTheError) {
  plat::MpiInjectFailure("HI_MPI_VPSS_SetGrpFrameRate", kFail);
  testing::internal::CaptureStdout();
  EXPECT_EQ(ReconfigDoubleVpss(kChan), kFail);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("HI_MPI_VPSS_SetGrpFrameRate failed with a0078003!"), std::string::npos);
  // A lock still held would make try_lock fail here, whereas a plain lock would hang the test.
  ASSERT_TRUE(viDoubleVpssLock[kChan].try_lock());
  viDoubleVpssLock[kChan].unlock();
  ASSERT_TRUE(viDispLock[kChan].try_lock());
  viDispLock[kChan].unlock();
  // The plan stopped there: no sub-encoder bind, no group reset.
  EXPECT_TRUE(SourceOf(kSubEncIn) == kNone);
  // The source word is set to none before the rate call, so it stays there when the plan stops.
  EXPECT_EQ(encCtrl[kSubRec].bSubFromSecondVpss, kSubSrcNone);
  EXPECT_FALSE(Logged("HI_MPI_VPSS_ResetGrp(grp=0)"));
  // The next plan runs normally.
  EXPECT_EQ(ReconfigDoubleVpss(kChan), 0);
  EXPECT_TRUE(SourceOf(kSubEncIn) == Vpss(kMainGrp, 1));
}

// The capture rule on the VI channel and the channel's capture rate.
TEST_F(DoubleVpssTest, CaptureRateRule) {
  struct Case {
    const char* what;
    uint32_t vs, fps, sizeClass;
    uint32_t fullRate, largeWin;
    HI_S32 src, dst;
    uint32_t capFps;
  } cases[] = {
      {"1080p50 thinned to 25", 15, 50, 3, 0, 0, 50, 25, 25},
      {"1080p50 with the full-rate flag", 15, 50, 3, 1, 0, -1, -1, 77},
      {"1080p25 unchanged", 13, 25, 3, 0, 0, -1, -1, 77},
      {"720p60 halved", 9, 60, 2, 0, 0, 60, 30, 30},
      {"720p50 halved", 8, 50, 2, 0, 0, 50, 25, 25},
      {"large window takes every frame", 15, 50, 3, 0, 1, -1, -1, 77},
  };
  // Each case first writes the VI attributes and every input of the rule, so nothing is carried
  // over from the case before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ViChnAttr a{};
    a.stDestSize = {1920, 1080};
    a.enPixFormat = PIXEL_FORMAT_YUV_SEMIPLANAR_420;
    // The large-window case starts with a rate control of 50/50 in place, so reading -1/-1
    // afterwards proves that the rule removed it.
    a.s32SrcFrameRate = a.s32FrameRate = c.largeWin ? 50 : -1;
    ASSERT_EQ(HI_MPI_VI_SetChnAttr(0, &a), HI_SUCCESS);
    ViParam& p = viParam[kChan];
    p.vs = c.vs;
    p.fps = c.fps;
    p.sizeClass = c.sizeClass;
    // 77 is no real rate of the table. Finding it again shows that the rule did not write the
    // capture rate.
    p.capFps = 77;  // stays when nothing changes
    p.bLargeWin[1] = c.largeWin;
    dip_->b1080pFullFps = c.fullRate;
    ConfigViCapFps(kChan);
    ViChnAttr got{};
    ASSERT_EQ(HI_MPI_VI_GetChnAttr(0, &got), HI_SUCCESS);
    EXPECT_EQ(got.s32SrcFrameRate, c.src);
    EXPECT_EQ(got.s32FrameRate, c.dst);
    // The large-window case does not use its table value: the capture rate must become the input's
    // full 50.
    EXPECT_EQ(p.capFps, c.largeWin ? c.fps : c.capFps);
  }
}

// Only a started encoder gets its attributes again, each under its own record lock.
TEST_F(DoubleVpssTest, CaptureRateReappliesStartedEncoders) {
  // The main record gets the input and parameter values needed to apply its attributes again,
  // while the sub encoder exists but is not started.
  EncCtrl& main = encCtrl[kChan];
  main.inFps = 25;
  main.inWidth = 1920;
  main.inHeight = 1080;
  main.bHdInput = 1;
  main.mainIdx = kChan;
  g_EncParam[kChan] = EncParamTemplate(3);
  main.bRecvPic = 1;
  encCtrl[kSubRec].bRecvPic = 0;
  ASSERT_TRUE(encCtrl[kSubRec].encLock.try_lock());  // a held sub lock would show as a hang
  encCtrl[kSubRec].encLock.unlock();
  ConfigViCapFps(kChan);
  bool mainSet = false;
  for (const std::string& e : plat::MpiCallLog()) {
    // rfind with position 0 tests for a prefix. The space after the channel number keeps chn=3 or
    // chn=32 from being mistaken for each other.
    if (e.rfind("HI_MPI_VENC_SetChnAttr(chn=0 ", 0) == 0) mainSet = true;
    EXPECT_NE(e.rfind("HI_MPI_VENC_SetChnAttr(chn=32 ", 0), 0u) << e;
  }
  EXPECT_TRUE(mainSet);
  // The capture rule must also have released the channel's attribute lock when it returns.
  ASSERT_TRUE(viAttrLock[kChan].try_lock());
  viAttrLock[kChan].unlock();
}

}  // namespace
