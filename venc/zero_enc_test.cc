// The zero channel: its start-up, its host commands 204 to 211 and the feeder of
// its VPSS group, against the platform's bind graph and call log.
#include "venc/zero_enc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/cascade_test_sys.h"
#include "core/host_cmd.h"
#include "core/init_dsp.h"
#include "platform/clock.h"
#include "platform/mpi_venc.h"
#include "platform/mpi_vo.h"
#include "venc/enc_ctrl.h"
#include "venc/enc_test_fixture.h"
#include "venc/stream_fetch.h"
#include "venc/venc_cmds.h"
#include "venc/venc_start.h"
#include "venc/zero_src.h"
#include "vin/vin_test_fixture.h"
#include "vin/vpss_grp.h"
#include "vout/vout_start.h"

namespace {

struct Task {
  int32_t prio;
  OsalEntry entry;
};
std::vector<Task> g_tasks;
int RecordTask(int32_t prio, int32_t, OsalEntry entry, void*) {
  g_tasks.push_back({prio, entry});
  return 0;
}

uint32_t Count(const std::string& prefix) {
  auto log = plat::MpiCallLog();
  return static_cast<uint32_t>(
      std::count_if(log.begin(), log.end(), [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
}

MPP_CHN_S SourceOf(uint32_t veGroup) {
  MPP_CHN_S dest{HI_ID_GROUP, static_cast<HI_S32>(veGroup), 0}, s{-1, -1, -1};
  HI_MPI_SYS_GetBindbyDest(&dest, &s);
  return s;
}

class ZeroEncTest : public EncStartFixture {
 protected:
  ZeroEncTest() : EncStartFixture(RecordTask) {}
  void SetUp() override {
    EncStartFixture::SetUp();
    g_tasks.clear();
    Board(20, 0);
    g_pDspInitPara->readyFlag = 1;
  }
  void TearDown() override {
    for (uint32_t rec : {kZeroChanRecord, kZeroSubRecord}) encCtrl[rec].bRecvPic = 0;
    EncStartFixture::TearDown();
  }
  // InitEncode with the flag as the host left it; what it printed.
  std::string Start(uint32_t flag, int32_t* result = nullptr) {
    dip_->bSupportZeroEncode = flag;
    testing::internal::CaptureStdout();
    const int32_t r = InitEncode();
    if (result) *result = r;
    return testing::internal::GetCapturedStdout();
  }
  static bool Started(OsalEntry entry, int32_t prio) {
    return std::any_of(g_tasks.begin(), g_tasks.end(), [&](const Task& t) { return t.entry == entry && t.prio == prio; });
  }
};

TEST_F(ZeroEncTest, InitWithTheFlagMakesBothEncodersAndTheirVpssGroup) {
  int32_t r = -1;
  const std::string out = Start(1, &r);
  EXPECT_EQ(r, 0);
  EXPECT_NE(out.find("--------InitZeroEnc!--------"), std::string::npos);
  EXPECT_NE(out.find("--------ZeroEnc Init OK!--------"), std::string::npos);
  for (uint32_t rec : {kZeroChanRecord, kZeroSubRecord}) {
    SCOPED_TRACE(rec);
    const EncCtrl& e = encCtrl[rec];
    EXPECT_TRUE(e.bValid && e.bEncoderMade);
    EXPECT_EQ(e.chanMode, static_cast<uint32_t>(ENC_MODE_ZERO));
    EXPECT_EQ(e.mainIdx, kZeroChanRecord);
    EXPECT_EQ(e.subIdx, kZeroSubRecord);
    EXPECT_EQ(e.bSub, rec == kZeroSubRecord ? 1u : 0u);
    EXPECT_EQ(e.vs, 2u);  // PAL
    EXPECT_EQ(e.inWidth, 720u);
    EXPECT_EQ(e.ownerChip, 0u);
    EXPECT_EQ(e.bRecvPic, 0u);  // nothing runs before the host's start command
  }
  EXPECT_NE(encCtrl[kZeroChanRecord].VeGroup, encCtrl[kZeroSubRecord].VeGroup);
  // Template 2 (D1) for the main stream, template 1 (CIF) for the sub stream.
  EXPECT_EQ(g_EncParam[kZeroChanRecord].resolution, 0x1003u);
  EXPECT_EQ(g_EncParam[kZeroSubRecord].resolution, 0x1001u);
  EXPECT_EQ((std::pair{encCtrl[kZeroChanRecord].encWidth, encCtrl[kZeroChanRecord].encHeight}), (std::pair{704u, 576u}));
  EXPECT_EQ((std::pair{encCtrl[kZeroSubRecord].encWidth, encCtrl[kZeroSubRecord].encHeight}), (std::pair{352u, 288u}));
  // Group 82 with ports 0 to 2 on, the display's 704 middle columns, port 1 to the
  // main encoder and port 2 to the sub encoder.
  ASSERT_EQ(encCtrl[kZeroChanRecord].zeroVpssGrp, kVpssZeroEncGrp);
  plat::VpssGrpInfo v{};
  ASSERT_TRUE(plat::VpssGetInfo(kVpssZeroEncGrp, &v));
  EXPECT_TRUE(v.started);
  EXPECT_EQ((std::vector<bool>(v.chnEnabled, v.chnEnabled + 5)), (std::vector<bool>{true, true, true, false, false}));
  EXPECT_EQ((std::pair{v.attr.u32MaxW, v.attr.u32MaxH}), (std::pair{720u, 576u}));
  EXPECT_TRUE(v.crop.bEnable);
  EXPECT_EQ(v.crop.enCropCoordinate, 1);
  EXPECT_EQ((std::vector<uint32_t>{static_cast<uint32_t>(v.crop.stCropRect.s32X), v.crop.stCropRect.u32Width,
                                   v.crop.stCropRect.u32Height}),
            (std::vector<uint32_t>{8, 704, 576}));
  const MPP_CHN_S m = SourceOf(encCtrl[kZeroChanRecord].VeGroup), s = SourceOf(encCtrl[kZeroSubRecord].VeGroup);
  EXPECT_EQ((std::vector<HI_S32>{m.enModId, m.s32DevId, m.s32ChnId}), (std::vector<HI_S32>{HI_ID_VPSS, 82, 1}));
  EXPECT_EQ((std::vector<HI_S32>{s.enModId, s.s32DevId, s.s32ChnId}), (std::vector<HI_S32>{HI_ID_VPSS, 82, 2}));
  EXPECT_TRUE(Started(tskExChnStream, 70));
  EXPECT_TRUE(Started(tskSendVoFrmToEnc, 75));
}

TEST_F(ZeroEncTest, WithoutTheFlagThereIsNoZeroChannel) {
  const std::string out = Start(0);
  EXPECT_EQ(out.find("InitZeroEnc"), std::string::npos);
  EXPECT_FALSE(encCtrl[kZeroChanRecord].bValid || encCtrl[kZeroSubRecord].bValid);
  plat::VpssGrpInfo v{};
  EXPECT_FALSE(plat::VpssGetInfo(kVpssZeroEncGrp, &v));
  EXPECT_FALSE(Started(tskExChnStream, 70) || Started(tskSendVoFrmToEnc, 75));
}

TEST_F(ZeroEncTest, NtscCropsFourHundredEightyRows) {
  dip_->voStandard = 1;
  Start(1);
  plat::VpssGrpInfo v{};
  ASSERT_TRUE(plat::VpssGetInfo(kVpssZeroEncGrp, &v));
  EXPECT_EQ(v.crop.stCropRect.u32Height, 480u);
  EXPECT_EQ(encCtrl[kZeroChanRecord].vs, 1u);
}

TEST_F(ZeroEncTest, AFailedBindEndsTheStartWithItsLine) {
  plat::MpiInjectFailure("HI_MPI_SYS_Bind", static_cast<HI_S32>(0xA0028003));
  int32_t r = 0;
  const std::string out = Start(1, &r);
  EXPECT_EQ(r, -1);
  EXPECT_NE(out.find("HI_MPI_SYS_Bind failed with a0028003!"), std::string::npos);
  EXPECT_EQ(out.find("ZeroEnc Init OK"), std::string::npos);
  EXPECT_EQ(out.find("Func: InitEncode, end"), std::string::npos);
  EXPECT_FALSE(encCtrl[kZeroSubRecord].bValid);  // the sub record comes after the bind
}

TEST_F(ZeroEncTest, StopAndResetOfTheVpssGroupRoundTrip) {
  Start(1);
  ASSERT_EQ(StopVpssForZeroEnc(), 0);
  plat::VpssGrpInfo v{};
  EXPECT_FALSE(plat::VpssGetInfo(kVpssZeroEncGrp, &v));
  EXPECT_EQ(SourceOf(encCtrl[kZeroChanRecord].VeGroup).enModId, -1);
  EXPECT_EQ(SourceOf(encCtrl[kZeroSubRecord].VeGroup).enModId, -1);
  testing::internal::CaptureStdout();
  ASSERT_EQ(ResetVpssForZeroEnc(), 0);  // slot 82 was returned, so it is had again
  EXPECT_NE(testing::internal::GetCapturedStdout().find("ResetVpssForZeroEnc u32Height=576"), std::string::npos);
  ASSERT_TRUE(plat::VpssGetInfo(kVpssZeroEncGrp, &v));
  EXPECT_EQ(SourceOf(encCtrl[kZeroSubRecord].VeGroup).s32ChnId, 2);
}

// Commands 204 to 211 on a chip with and without the zero channel.
TEST_F(ZeroEncTest, CommandsActOnlyWithTheFlag) {
  EncParam sent = EncParamTemplate(2);
  sent.IFrameInterval = 50;
  for (uint32_t flag : {0u, 1u}) {
    SCOPED_TRACE(flag);
    ResetEncRecords();
    plat::VencResetAll();
    plat::VpssReset();
    InitModuleChan();
    Start(flag);
    plat::MpiClearCallLog();
    uint32_t param = 0;
    EXPECT_EQ(HostZeroEncStart(0, &param, nullptr), 0);
    EXPECT_EQ(HostSubZeroEncStart(0, &param, nullptr), 0);
    EXPECT_EQ(encCtrl[kZeroChanRecord].bRecvPic, flag);
    EXPECT_EQ(encCtrl[kZeroSubRecord].bRecvPic, flag);
    EXPECT_EQ(Count("HI_MPI_VENC_StartRecvPic"), 2 * flag);
    EXPECT_EQ(HostZeroEncRequestIdr(0, &param, nullptr), 0);
    EXPECT_EQ(HostSubZeroEncRequestIdr(0, &param, nullptr), 0);
    EXPECT_EQ(Count("HI_MPI_VENC_RequestIDR"), 2 * flag);
    uint8_t body[72];
    std::memcpy(body, &sent, sizeof body);
    EXPECT_EQ(HostZeroEncSetParam(0, &param, body), 0);
    EXPECT_EQ(std::memcmp(body, &sent, sizeof body), 0);  // stored and echoed, or echoed as sent
    EXPECT_EQ(g_EncParam[kZeroChanRecord].IFrameInterval, flag ? 50u : 0u);
    // A refused block answers with the stored one.
    EncParam bad = sent;
    bad.IFrameInterval = 401;
    std::memcpy(body, &bad, sizeof body);
    EXPECT_EQ(HostSubZeroEncSetParam(0, &param, body), flag ? static_cast<int32_t>(HOST_CMD_BAD_PARAM) : 0);
    EncParam back;
    std::memcpy(&back, body, sizeof back);
    EXPECT_EQ(back.IFrameInterval, flag ? 25u : 401u);
    plat::MpiClearCallLog();
    EXPECT_EQ(HostZeroEncStop(0, &param, nullptr), 0);
    EXPECT_EQ(HostSubZeroEncStop(0, &param, nullptr), 0);
    EXPECT_EQ(encCtrl[kZeroChanRecord].bRecvPic, 0u);
    EXPECT_EQ(encCtrl[kZeroSubRecord].bRecvPic, 0u);
    EXPECT_EQ(Count("HI_MPI_VENC_StopRecvPic"), 2 * flag);
  }
  plat::SleepUs(150000);  // the platform's encoder feeders see the stop and end
}

// On a further chip of a cascade record 64's start and stop are ignored; record 68
// has no such guard, but its encoder belongs to chip 0, so only its flag changes.
TEST_F(ZeroEncTest, FurtherChipOfACascadeIgnoresTheMainStream) {
  Start(1);
  dip_->viType = 1;
  dip_->dspIdx = 1;
  plat::MpiClearCallLog();
  uint32_t param = 0;
  EXPECT_EQ(HostZeroEncStart(0, &param, nullptr), 0);
  EXPECT_EQ(encCtrl[kZeroChanRecord].bRecvPic, 0u);
  EXPECT_EQ(HostSubZeroEncStart(0, &param, nullptr), 0);
  EXPECT_EQ(encCtrl[kZeroSubRecord].bRecvPic, 1u);
  EXPECT_EQ(Count("HI_MPI_VENC_"), 0u);
}

class ZeroFeedTest : public ZeroEncTest {
 protected:
  void SetUp() override {
    ZeroEncTest::SetUp();
    Start(1);
    ASSERT_TRUE(ZeroFeedPrepare(&st_));
    encCtrl[kZeroChanRecord].bRecvPic = 1;  // the feeder only looks at the flags
    dip_->encChanCnt = 1;                   // channel 0 may show on display 2
    ASSERT_TRUE(plat::VoSetScreen(st_.voDev, 720, 576, 1));
    plat::MpiClearCallLog();
  }
  bool Cropped() {
    plat::VpssGrpInfo v{};
    return plat::VpssGetInfo(kVpssZeroEncGrp, &v) && v.crop.bEnable;
  }
  void Show(bool on) { viParam[0].bShowOnDisp[2] = on ? 1 : 0; }
  ZeroFeedState st_;
};

TEST_F(ZeroFeedTest, NoSignalUntilTwentyChecksThenScreenUntilTheFirstEmptyOne) {
  ZeroFeedPass(&st_);  // display 2 empty: out of screen mode, crop off
  EXPECT_FALSE(st_.screenMode);
  EXPECT_FALSE(Cropped());
  Show(true);
  for (int i = 1; i <= 19; ++i) ZeroFeedPass(&st_);
  EXPECT_FALSE(st_.screenMode);
  EXPECT_EQ(Count("HI_MPI_VO_GetScreenFrame"), 0u);
  ZeroFeedPass(&st_);  // the 20th check
  EXPECT_TRUE(st_.screenMode);
  EXPECT_TRUE(Cropped());
  EXPECT_EQ(Count("HI_MPI_VO_GetScreenFrame"), 1u);
  EXPECT_EQ(Count("HI_MPI_VO_ReleaseScreenFrame"), 1u);
  Show(false);
  ZeroFeedPass(&st_);
  EXPECT_FALSE(st_.screenMode);
  EXPECT_FALSE(Cropped());
  EXPECT_EQ(st_.debounce, 0u);
}

TEST_F(ZeroFeedTest, AStaticScreenIsSentOnce) {
  Show(true);
  // Screen mode from the start. A display frame (1 s here) goes into the group once,
  // however often it is taken; a pass that meets a new frame sends that one.
  for (int tries = 0; tries < 3; ++tries) {
    plat::MpiClearCallLog();
    const uint64_t before = st_.lastScreenPts;
    ZeroFeedPass(&st_);
    const uint64_t pts = st_.lastScreenPts;
    ZeroFeedPass(&st_);
    ZeroFeedPass(&st_);
    if (st_.lastScreenPts != pts) continue;  // a frame boundary fell between the passes
    EXPECT_EQ(Count("HI_MPI_VPSS_UserSendFrame"), pts != before ? 1u : 0u);
    EXPECT_EQ(Count("HI_MPI_VO_GetScreenFrame"), 3u);
    EXPECT_EQ(Count("HI_MPI_VO_ReleaseScreenFrame"), 3u);
    return;
  }
  FAIL() << "no three passes within one display frame";
}

// The CVBS standard change holds VoFrameMutex while it rebuilds display 2: no pass
// takes or feeds a frame until it is let go.
TEST_F(ZeroFeedTest, APassWaitsWhileTheDisplayFrameLockIsHeld) {
  Show(true);
  VoFrameMutex.lock();
  std::thread pass([this] { ZeroFeedPass(&st_); });
  plat::SleepUs(50 * 1000);
  EXPECT_EQ(Count("HI_MPI_VO_GetScreenFrame"), 0u);
  EXPECT_EQ(Count("HI_MPI_VPSS_UserSendFrame"), 0u);
  VoFrameMutex.unlock();
  pass.join();
  EXPECT_EQ(Count("HI_MPI_VO_GetScreenFrame"), 1u);
}

TEST_F(ZeroFeedTest, BlackPicturesStepByTheFrameInterval) {
  ZeroFeedPass(&st_);
  const uint64_t base = st_.base;
  uint32_t sent = 0;
  while (sent < 3) {
    if (ZeroFeedPass(&st_) == 0) ++sent;  // a picture went in: back at once
    else plat::SleepUs(5000);
  }
  EXPECT_EQ(st_.frameNo, 4u);
  EXPECT_EQ(st_.base, base);  // the next one is due at base + 4 x 40 ms
  EXPECT_EQ(Count("HI_MPI_VPSS_UserSendFrame"), 3u);
}

}  // namespace
