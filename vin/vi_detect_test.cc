// Mixed-board classification, the TP28xx standard search and the coax PTZ command and
// reply paths against the simulated board.
#include "vin/vi_detect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "platform/board_profile.h"
#include "platform/dev.h"
#include "vin/coax_ptz.h"
#include "vin/vi_board_attr.h"
#include "vin/vi_chip_dev.h"
#include "vin/vi_status.h"
#include "vin/vin_cmds.h"
#include "vin/vin_start.h"
#include "vin/vin_test_fixture.h"

namespace {

class ViDetectTest : public VinFixture {
 protected:
  void SetUp() override {
    VinFixture::SetUp();
    ResetViStatusState();
    g_AdChip = {};
    std::memset(&NormStat, 0, sizeof(NormStat));
  }
  void TearDown() override {
    if (g_AdChip.hdFd > 0) DevClose(g_AdChip.hdFd);
    g_AdChip = {};
    VinFixture::TearDown();
  }
  // Four channels on HD chip 0; each port {loss, vs, camera type}.
  void Ports(const uint32_t (&p)[4][3]) {
    for (uint32_t c = 0; c < 4; ++c) {
      viParam[c].hdAdChip = 0;
      viParam[c].hdAdChn = c;
      HdChanStat[c] = {p[c][0], p[c][1], 0, p[c][2], 0};
    }
  }
  void Hd(const char* board) {
    std::string err;
    plat::SetBoard(plat::ParseBoardProfileSim(board, &err));
    ASSERT_EQ(err, "");
    g_AdChip.hdFd = DevOpen("/dev/tvidev", 2);
    ASSERT_GT(g_AdChip.hdFd, 0);
  }
};

TEST_F(ViDetectTest, ChipWordsOfPortMixes) {
  Board(47, 4);
  struct Case {
    uint32_t ports[4][3];
    uint32_t word;
    int32_t awayPort;  // the port switched away, -1 none
  } cases[] = {
      // SD cameras on ports 1 and 3, a whole-port camera on 0, port 2 lost.
      {{{0, 6, 2}, {0, 2, 0}, {1, 0, 0}, {0, 2, 0}}, 0x30005, -1},
      // SD on 0, 1, 2 and a whole-port camera on 3: port 2 (paired with 3) goes away.
      {{{0, 2, 0}, {0, 2, 0}, {0, 2, 0}, {0, 7, 2}}, 0x30000, 2},
      {{{1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}}, 0x60000, -1},
      {{{0, 6, 2}, {1, 0, 0}, {0, 6, 2}, {0, 6, 2}}, 0x10000, -1},
      {{{0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 1, 0}}, 0x50000, -1},
  };
  for (const Case& c : cases) {
    Ports(c.ports);
    uint32_t prev[kNormChips] = {}, loss[kViParamCnt] = {}, reconf[kViParamCnt] = {};
    EXPECT_EQ(do_Norm_Statistics(&NormStat, prev, loss, reconf, NormStat.chipChanged), 0);
    EXPECT_EQ(NormStat.chipWord[0], c.word) << std::hex << c.word;
    EXPECT_EQ(NormStat.chipChanged[0], 1u);
    for (uint32_t p = 0; p < 4; ++p) {
      EXPECT_EQ(HdChanStat[p].bAway, c.awayPort == int32_t(p) ? 1u : 0u) << p;
    }
    if (c.awayPort >= 0) {
      EXPECT_EQ(HdChanStat[c.awayPort].awayVs, 2u);
    }
  }
}

// The board table leaves the chip words as the start-up set the chips up: on the TVI
// boards the fixed pairs, so cameras that keep that mix change nothing.
TEST_F(ViDetectTest, ChipWordsStartAsTheStartUpLeftTheChips) {
  const struct {
    uint32_t viType;
    uint32_t port[3];  // every port's {loss, vs, camera type}
    uint32_t word, changed;
  } cases[] = {
      {47, {0, 6, 2}, 0x10000, 0},  // whole-port cameras everywhere: the start's mix
      {48, {0, 6, 2}, 0x10000, 0},
      {47, {0, 2, 0}, 0x50000, 1},  // SD cameras: a new mix
      {44, {0, 2, 0}, 0x50000, 1},  // not a TVI board: the words start at 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "viType " << c.viType << " vs " << c.port[1]);
    std::memset(&NormStat, 0xA5, sizeof(NormStat));
    std::memset(viParam, 0, sizeof(viParam));
    Board(c.viType, 8);
    testing::internal::CaptureStdout();
    InitViChnAttr();
    testing::internal::GetCapturedStdout();
    for (uint32_t ch = 0; ch < 8; ++ch) HdChanStat[ch] = {c.port[0], c.port[1], 0, c.port[2], 0};
    uint32_t loss[kViParamCnt] = {}, reconf[kViParamCnt] = {};
    EXPECT_EQ(do_Norm_Statistics(&NormStat, NormStat.prevWord, loss, reconf, NormStat.chipChanged), 0);
    for (uint32_t i = 0; i < 2; ++i) {
      EXPECT_EQ(NormStat.chipWord[i], c.word) << i;
      EXPECT_EQ(NormStat.chipChanged[i], c.changed) << i;
    }
  }
}

// The stall watch waits 10 ms only after a frame came; after a failure it goes on to
// the next channel at once, and the fifth failure in a row forces a reconfiguration.
TEST_F(ViDetectTest, StallWatchWaitsOnlyAfterAFrame) {
  Board(41, 4);
  plat::SetBoard(plat::BoardProfileSim{});
  VI_CHN_ATTR_S a{};
  a.stCapRect = {0, 0, 1280, 720};
  a.stDestSize = {1280, 720};
  a.enPixFormat = PIXEL_FORMAT_YUV_SEMIPLANAR_420;
  a.s32SrcFrameRate = a.s32FrameRate = -1;
  ASSERT_EQ(HI_MPI_VI_SetChnAttr(4, &a), HI_SUCCESS);
  ASSERT_EQ(HI_MPI_VI_EnableChn(4), HI_SUCCESS);
  viParam[1].ViChn = 4;
  testing::internal::CaptureStdout();
  EXPECT_EQ(VideoErrDetectStep(1), 10u);
  plat::MpiInjectFailure("HI_MPI_VI_SetFrameDepth", 0x1234);
  EXPECT_EQ(VideoErrDetectStep(1), 0u);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(bForceViChange[1], 0u);
    plat::MpiInjectFailure("HI_MPI_VI_GetFrameTimeOut", 0x5678);
    EXPECT_EQ(VideoErrDetectStep(1), 0u) << i;
  }
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(bForceViChange[1], 1u);
  EXPECT_NE(out.find("Func: tskVideoERRDetect, HI_MPI_VI_SetFrameDepth fail viChn 4, s32Ret 1234\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("chan = 1,Vi err too many\n"), std::string::npos) << out;
  // A frame again clears the flag.
  EXPECT_EQ(VideoErrDetectStep(1), 10u);
  EXPECT_EQ(bForceViChange[1], 0u);
}

// On board 44 channels 8-11 share HD chip 0 with channels 0-3: the counts of chip 0
// then name a source port that its ports 0-3 do not have. The chip is skipped with a
// line, keeping its word; nothing outside the status records is touched.
TEST_F(ViDetectTest, CountsWithoutTheirSourcePortSkipTheChip) {
  const struct {
    const char* what;
    uint32_t ports[4][3];  // channels 0-3
    uint32_t whole;        // channels 8 up to 8 + whole - 1 carry whole-port cameras; vs 0
                           // (a signal counted nowhere) on the other channels
  } cases[] = {
      {"three whole-port, one SD", {{0, 0, 0}, {0, 0, 0}, {0, 2, 0}, {0, 0, 0}}, 3},
      {"one whole-port, one SD, two lost", {{1, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 0}}, 1},
      {"one whole-port, three SD", {{0, 2, 0}, {0, 2, 0}, {0, 2, 0}, {0, 0, 0}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::memset(viParam, 0, sizeof(viParam));
    Board(44, 16);
    testing::internal::CaptureStdout();
    InitViChnAttr();
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(viParam[8].hdAdChip, 0u);
    ResetViStatusState();
    for (uint32_t ch = 0; ch < 16; ++ch) HdChanStat[ch] = {0, 0, 0, 0, 0};
    for (uint32_t p = 0; p < 4; ++p) HdChanStat[p] = {c.ports[p][0], c.ports[p][1], 0, c.ports[p][2], 0};
    for (uint32_t k = 0; k < c.whole; ++k) HdChanStat[8 + k] = {0, 6, 0, 2, 0};
    const HdChanStatRec before0 = HdChanStat[0];
    NormStat.chipWord[0] = NormStat.prevWord[0] = 0x50000;
    uint32_t loss[kViParamCnt] = {}, reconf[kViParamCnt] = {};
    testing::internal::CaptureStdout();
    EXPECT_EQ(do_Norm_Statistics(&NormStat, NormStat.prevWord, loss, reconf, NormStat.chipChanged), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("do_Norm_Statistics chip 0: no "), std::string::npos) << out;
    EXPECT_NE(out.find(" port with signal among channels 0-3, chip skipped\n"), std::string::npos) << out;
    EXPECT_EQ(NormStat.chipWord[0], 0x50000u);
    EXPECT_EQ(NormStat.prevWord[0], 0x50000u);
    EXPECT_EQ(NormStat.chipChanged[0], 0u);
    EXPECT_EQ(HdChanStat[0].bAway, before0.bAway);
  }
}

TEST_F(ViDetectTest, UnknownStandardFailsTheRound) {
  Board(47, 4);
  Ports({{0, 5, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}});
  uint32_t prev[kNormChips] = {}, loss[kViParamCnt] = {}, reconf[kViParamCnt] = {};
  EXPECT_EQ(do_Norm_Statistics(&NormStat, prev, loss, reconf, NormStat.chipChanged), -1);
}

TEST_F(ViDetectTest, SearchConfirmsTheFormatTheChipReads) {
  Board(26, 4);
  dip_->boardType = 27;
  dip_->reserved[7] = 4;  // build 2
  tpBuild = 2;
  Hd("cam 0 vi=0 chip=0 chn=0 family=TVI vs=7 eq=0\n");
  viParam[0].bLossSig = 1;
  viParam[0].vs = 6;
  g_AdChip.sdLoss[0] = 1;
  uint32_t vs = 0, loss = 1;
  ASSERT_EQ(Tp2802SearchVs(0, &vs, &loss), 0);
  EXPECT_EQ(vs, 7u);  // format 4 read while 0 was tried
  EXPECT_EQ(loss, 0u);
}

TEST_F(ViDetectTest, CoaxTemplateOnlySendsNothing) {
  Board(47, 4, 1);
  dip_->boardType = 30;
  Hd("cam 0 vi=0 chip=0 chn=0 family=TVI vs=6 coax=1\n");
  uint8_t body[20] = {};
  body[16] = 1;
  body[5] = 0x3F;
  for (uint8_t fourth : {0xF2, 0x02}) {
    CoaxKeepaliveTemplate[3] = fourth;
    plat::BoardDevLogClear();
    EXPECT_EQ(HostSetPtzByCoax(0, nullptr, body), 0);
    EXPECT_EQ(CoaxKeepaliveTemplate[3], fourth == 0xF2 ? 0xF2 : 0x32);
    for (const std::string& l : plat::BoardDevLog()) {
      EXPECT_EQ(l.find("0x40137415"), std::string::npos) << l;
    }
  }
}

TEST_F(ViDetectTest, SdPollerAndDetectionShareTheSdAnswersWithoutALock) {
  // The SD poller and the detection thread run side by side (a TSan build checks the
  // accesses); the detection takes the SD chip's answer for the PAL camera.
  Board(41, 4);
  dip_->boardType = 27;
  dip_->reserved[7] = 4;
  tpBuild = 2;
  Hd("cam 0 vi=0 chip=0 chn=0 family=SD vs=2\n");
  g_AdChip.sdFd = DevOpen("/dev/tw2964dev", 2);
  ASSERT_GT(g_AdChip.sdFd, 0);
  g_AdChip.sdChipCount = 1;
  g_AdChip.sdChansPerChip = 4;
  for (uint32_t c = 0; c < 4; ++c) {
    viParam[c].sdAdChn = viParam[c].hdAdChn = c;
    StoreShared(g_AdChip.sdLoss[c], 1);
  }
  std::thread poller([] {
    for (int i = 0; i < 200; ++i) VideoDetectSdRound();
  });
  uint32_t st[2] = {1, 6};
  for (int i = 0; i < 200; ++i) GetViChnVs(0, st);
  poller.join();
  ASSERT_EQ(GetViChnVs(0, st), 0);
  EXPECT_EQ(st[0], 0u);
  EXPECT_EQ(st[1], 2u);
  EXPECT_EQ(LoadShared(g_AdChip.sdLoss[1]), 1u);
  DevClose(g_AdChip.sdFd);
  g_AdChip.sdFd = 0;
}

}  // namespace
