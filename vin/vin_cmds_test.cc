// Commands 177 and 247, pre-scaling and the SDI audio query against the simulated
// board.
#include "vin/vin_cmds.h"

#include <gtest/gtest.h>

#include "core/host_cmd.h"
#include "vin/sdi_rx.h"
#include "vin/vi_board_attr.h"
#include "vin/vi_chan_ctl.h"
#include "vin/vi_chip_dev.h"
#include "vin/vin_test_calls.h"
#include "vin/vin_test_fixture.h"
#include "vin/vpss_grp.h"

namespace {

class VinCmdsTest : public VinFixture {
 protected:
  void SetUp() override {
    VinFixture::SetUp();
    ResetPreScaleState();
    ResetDleFrmDenoiseGrp();
    g_AdChip = {};
    g_AdChip.sdChansPerChip = 8;
  }
  void StartSdBoard() {
    Board(4, 8);
    dip_->boardType = 16;
    g_AdChip.sdFd = DevOpen("/dev/tw2968dev", 2);
    ASSERT_GT(g_AdChip.sdFd, 0);
    for (uint32_t c = 0; c < 8; ++c) viParam[c].mainVpssGrp = c;
    VpssGrpCfg cfg = VpssDefaultCfg(0, 4, 1920, 1080);
    ASSERT_EQ(InitVpss(0, &cfg), 0);
  }
  std::string LastIoctl() {
    auto log = plat::BoardDevLog();
    return log.empty() ? "" : log.back();
  }
};

TEST_F(VinCmdsTest, PicParamScalesForTheSdChipAndSetsTheNoiseLevel) {
  StartSdBoard();
  uint8_t body[8] = {0, 1, 0x80, 0x80, 0x80, 0x80, 0x00, 4};
  uint32_t param = 0;
  EXPECT_EQ(HostSetViPicParam(0, &param, body), HOST_CMD_OK);
  // Hue below 4 is raised to 4 before it is scaled: 4 - 128 = 0x84.
  EXPECT_EQ(body[6], 4);
  EXPECT_EQ(LastIoctl(), "ioctl /dev/tw2968dev 0x400a740a 00000001006430808404");
  plat::VpssGrpInfo info{};
  ASSERT_TRUE(plat::VpssGetInfo(0, &info));
  // Variant 4 keeps the platform's set and sets words 4 and 5 and the channels' NR.
  EXPECT_EQ(info.param.au32Param[4], 2u);
  EXPECT_EQ(info.param.au32Param[5], 30u);
  EXPECT_EQ(info.nr[3].au32Param[0], 12u);
  EXPECT_EQ(info.nr[4].au32Param[0], 4u);
}

TEST_F(VinCmdsTest, PicParamRefusesBadInput) {
  StartSdBoard();
  uint8_t body[8] = {0, 4, 0x80, 0x80, 0x80, 0x80, 0x80, 2};
  uint32_t param = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(HostSetViPicParam(0, &param, body), HOST_CMD_BAD_PARAM);
  body[1] = 0;
  EXPECT_EQ(HostSetViPicParam(8, &param, body), HOST_CMD_BAD_PARAM);   // at encChanCnt
  EXPECT_EQ(HostSetViPicParam(32, &param, body), HOST_CMD_BAD_PARAM);  // beyond the records
  EXPECT_EQ(HostSetViPicParam(0, &param, nullptr), HOST_CMD_BAD_PARAM);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("invalid vi high quality,viMode 4 nf 2\n"), std::string::npos);
  EXPECT_EQ(LastIoctl().find("0x400a740a"), std::string::npos);
}

TEST_F(VinCmdsTest, PicParamOfARemoteChannelKeepsOneDenoiseGroup) {
  Board(20, 4);
  viParam[1].ownerChip = 1;
  viParam[1].pcivChn[0] = 96;
  VpssGrpCfg cfg = VpssDefaultCfg(0, 4, 1920, 1080);
  ASSERT_EQ(InitVpss(96, &cfg), 0);
  uint8_t body[8] = {0, 0, 0x80, 0x80, 0x80, 0x80, 0x80, 3};
  uint32_t param = 0;
  for (int i = 0; i < 5; ++i) EXPECT_EQ(HostSetViPicParam(1, &param, body), HOST_CMD_OK);
  EXPECT_EQ(viParam[1].nf, 3);
  plat::VpssGrpInfo info{};
  ASSERT_TRUE(plat::VpssGetInfo(96, &info));
  EXPECT_EQ(info.param.au32Param[4], 20u);
  EXPECT_EQ(info.param.au32Param[7], 6u);
  // Only number 96 was taken from the pool: the next free one is still 0.
  uint32_t grp = 99;
  ASSERT_EQ(QueModuleChan(kPoolModVpss, &grp), 0);
  EXPECT_EQ(grp, 0u);
  ASSERT_EQ(QueModuleChan(kPoolModVpss, &grp), 0);
  EXPECT_EQ(grp, 1u);
}

// A level past the top of a rule that counts word 4 down is refused and leaves the
// group as it was; the noise-reduction rule takes any level.
TEST_F(VinCmdsTest, NoiseLevelAboveTheRuleIsRefused) {
  constexpr uint32_t kKept = 0xFFFFFFFF;  // word 4 as it was before the call
  const struct {
    uint32_t viType, level;
    int32_t result;
    uint32_t word4;  // afterwards
  } cases[] = {
      {20, 8, 0, 0}, {20, 9, -1, kKept}, {20, 255, -1, kKept},
      {46, 6, 0, 0}, {46, 7, -1, kKept}, {10, 7, -1, kKept},
      {47, 20, 0, 2},  // the noise-reduction rule sets word 4 to 2
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "viType " << c.viType << " level " << c.level);
    plat::VpssReset();
    Board(c.viType, 4);
    VpssGrpCfg cfg = VpssDefaultCfg(0, 4, 1920, 1080);
    ASSERT_EQ(InitVpss(0, &cfg), 0);
    VPSS_GRP_PARAM_S before{};
    ASSERT_EQ(HI_MPI_VPSS_GetGrpParam(0, &before), HI_SUCCESS);
    before.au32Param[4] = kKept;
    ASSERT_EQ(HI_MPI_VPSS_SetGrpParam(0, &before), HI_SUCCESS);
    testing::internal::CaptureStdout();
    EXPECT_EQ(SetDenoiseLevel(0, c.level), c.result);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(out.find("refused") != std::string::npos, c.result != 0) << out;
    plat::VpssGrpInfo info{};
    ASSERT_TRUE(plat::VpssGetInfo(0, &info));
    EXPECT_EQ(info.param.au32Param[4], c.word4);
  }
}

// On a TVI board with an NVP6124 beside each TVI decoder, a channel's port routing
// and picture requests reach its own NVP6124 input (channel 5: chip 1, input 1).
TEST_F(VinCmdsTest, Nvp6124RequestsReachTheChannelsOwnInput) {
  Board(47, 8);
  dip_->boardType = 30;
  dip_->boardTypeEx = 29;
  testing::internal::CaptureStdout();
  InitViChnAttr();
  g_AdChip.hdFd = DevOpen("/dev/tvidev", 2);
  g_AdChip.nvpFd = DevOpen("/dev/nc_vdec", 2);
  plat::BoardDevLogClear();
  SetHdAdPortMode(5, 1);
  uint8_t body[8] = {0, 0, 0xFF, 0x80, 1, 0x80, 0x80, 2};
  uint32_t param = 0;
  HostSetViPicParam(5, &param, body);
  testing::internal::GetCapturedStdout();
  // Request 80 {chip, input, on}: the channel's input on.
  EXPECT_EQ(BoardRequests("/dev/nc_vdec", "0x00000050"), std::vector<std::string>{"010000000100000001000000"});
  // Requests 14-18 {NVP6124 channel 5, value}.
  EXPECT_EQ(BoardRequests("/dev/nc_vdec", "0x0000000e"), std::vector<std::string>{"05000000c8000000"});
  EXPECT_EQ(BoardRequests("/dev/nc_vdec", "0x00000012"), std::vector<std::string>{"0500000064000000"});
}

TEST_F(VinCmdsTest, PreScaleIsSetOnlyOnChange) {
  Board(4, 4);
  VpssGrpCfg cfg = VpssDefaultCfg(0, 4, 1920, 1080);
  ASSERT_EQ(InitVpss(2, &cfg), 0);
  viParam[1].vs = 2;
  EXPECT_EQ(ConfigPreScale(1, 2, 0), -1);  // off for a group never switched on
  plat::MpiClearCallLog();
  EXPECT_EQ(ConfigPreScale(1, 2, 1), 0);
  EXPECT_EQ(ConfigPreScale(1, 2, 1), -1);
  auto calls = plat::MpiCallLog();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], "HI_MPI_VPSS_SetPreScale(grp=2 on=1 sel=2 352x288)");
  testing::internal::CaptureStdout();
  EXPECT_EQ(ConfigPreScale(4, 2, 1), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Err Param!ConfigPreScale chan=4,vppsGrpNum=2,bScale=1\n");
}

TEST_F(VinCmdsTest, CameraBuildNormCodes) {
  Board(46, 4);
  dip_->boardType = 27;
  g_AdChip.hdFd = DevOpen("/dev/tvidev", 2);
  viParam[2].bHdMode = 1;
  viParam[2].hdAdChip = 0, viParam[2].hdAdChn = 2;
  uint32_t build = 3;
  uint8_t body[4] = {7, 1, 0, 0};
  EXPECT_EQ(HostSetCameraBuild(2, &build, body), 0);
  // vs 7 on a TVI board: the later map row's code 8 wins over row 2's code 4.
  EXPECT_EQ(LastIoctl(), "ioctl /dev/tvidev 0x4005741e 0002030801");
  EXPECT_EQ(viParam[2].bCoaxAble, 1u);
  // Another chip's channel only learns it can do coax.
  viParam[3].ownerChip = 1;
  plat::BoardDevLogClear();
  EXPECT_EQ(HostSetCameraBuild(3, &build, body), 0);
  EXPECT_EQ(viParam[3].bCoaxAble, 1u);
  EXPECT_TRUE(plat::BoardDevLog().empty());
  EXPECT_EQ(HostSetCameraBuild(4, &build, body), HOST_CMD_BAD_PARAM);
}

TEST_F(VinCmdsTest, SdiAudioAnswerFitsItsRecord) {
  Board(22, 4);
  SdiAudioInfo info{9, 9, 9, 9};
  // The driver writes a 24-byte answer to this request; the sanitizer would see an
  // overflow if the record were the request's 16 bytes.
  EXPECT_EQ(Cx25930GetSdiAudioInfo(0, 1, &info), 0);
  EXPECT_EQ(info.valid, 0u);
  uint32_t v = 55;
  EXPECT_EQ(Cx25930ReadReg(0, 0x30C0, &v), 0);
  EXPECT_EQ(v, 0u);
}

}  // namespace
