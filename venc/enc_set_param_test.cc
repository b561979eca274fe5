// Command 133 on a running or stopped encoder: a block that changes nothing makes no
// platform call and comes back as stored; a changed one reaches the channel.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/host_cmd.h"
#include "platform/mpi_sys_calls.h"
#include "platform/mpi_venc.h"
#include "venc/enc_ctrl.h"
#include "venc/enc_setup.h"
#include "venc/enc_test_fixture.h"
#include "venc/venc_cmds.h"
#include "vin/video_std.h"

namespace {

constexpr uint32_t kChan = 1;

EncParam Block(uint32_t resolution, uint32_t gop, uint32_t bitRate) {
  EncParam p = EncParamTemplate(2);
  p.streamType = kStreamVideoAudio;
  p.resolution = resolution;
  p.bitRate = bitRate;
  p.frameRate = 25;
  p.IFrameInterval = gop;
  return p;
}

bool Called(const std::vector<std::string>& log, const char* call) {
  for (const std::string& e : log)
    if (e.rfind(call, 0) == 0) return true;
  return false;
}

class EncSetParamTest : public EncRecordsFixture {
 protected:
  void TearDown() override {
    StopEncRecv(kChan);
    EncRecordsFixture::TearDown();
  }
  // The main encoder of channel kChan as the start-up makes it, on a board of
  // `viType`, for a PAL or a 720p25 input, started when `recv`.
  void MakeEncoder(uint32_t viType, bool hd, bool recv) {
    Board(viType, 4, 1);
    EncCtrl& e = encCtrl[kChan];
    e.bValid = 1;
    e.VeGroup = e.VeChn = kChan;
    e.mainIdx = kChan;
    e.subIdx = kChan + kSubRecordOffset;
    e.ownerChip = 1;
    e.vs = hd ? kVs720p25 : kVsPal;
    e.cls = hd ? kClass720 : kClassD1;
    e.bHdInput = hd;
    e.inFps = 25;
    e.inWidth = hd ? 1280 : 704;
    e.inHeight = hd ? 720 : 576;
    EncParam start = EncParamTemplate(2);
    ASSERT_EQ(SetEncoderParam(kChan, &start, 1), 0);
    ASSERT_EQ(start_venc_grp(kChan), 0);
    if (recv) {
      ASSERT_EQ(StartEncRecv(kChan), 0);
    }
  }
  // Command 133 with `p`; the reply body is checked against the stored block.
  int32_t Send(const EncParam& p, std::vector<std::string>* log) {
    uint8_t body[sizeof(EncParam)];
    std::memcpy(body, &p, sizeof body);
    uint32_t param = 0;
    plat::MpiClearCallLog();
    const int32_t r = HostEncSetParam(kChan, &param, body);
    *log = plat::MpiCallLog();
    EXPECT_EQ(std::memcmp(body, &g_EncParam[kChan], sizeof body), 0) << "the reply is the stored block";
    return r;
  }
};

TEST_F(EncSetParamTest, AnUnchangedBlockMakesNoPlatformCall) {
  struct Case {
    const char* what;
    uint32_t viType;
    bool hd, recv;
    EncParam first, again;  // `again` differs from `first` at most in what is not kept
    const char* firstCall;  // what applies `first`
  };
  EncParam packerWords = Block(ENC_RES_D1, 50, 1048576);
  packerWords.packWord12 = 7;
  packerWords.packWord14 = 9;
  const EncParam d1 = Block(ENC_RES_D1, 50, 1048576);
  const Case cases[] = {
      {"running", 26, false, true, d1, d1, "HI_MPI_VENC_SetChnAttr"},
      {"stopped", 26, false, false, d1, d1, "HI_MPI_VENC_GetChnAttr"},
      {"packer words", 26, false, true, d1, packerWords, "HI_MPI_VENC_SetChnAttr"},
      // Stored with the rate's cap (25 x 256,000 for an SD input).
      {"capped bit rate", 26, false, true, Block(ENC_RES_D1, 50, 8388608), Block(ENC_RES_D1, 50, 8388608),
       "HI_MPI_VENC_SetChnAttr"},
      // Stored as 720P (a 720p input of a viType 20-48 board), a new size: re-created.
      {"1080P on 720p", 26, true, true, Block(ENC_RES_1080P, 50, 2097152), Block(ENC_RES_1080P, 50, 2097152),
       "HI_MPI_VENC_CreateChn"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::VencResetAll();
    ResetEncRecords();
    MakeEncoder(c.viType, c.hd, c.recv);
    std::vector<std::string> log;
    EXPECT_EQ(Send(c.first, &log), 0);
    EXPECT_TRUE(Called(log, c.firstCall));
    EXPECT_EQ(Send(c.again, &log), 0);
    EXPECT_TRUE(log.empty()) << log.front();
    StopEncRecv(kChan);
  }
}

TEST_F(EncSetParamTest, AChangedBlockReachesTheRunningChannel) {
  MakeEncoder(26, true, true);
  std::vector<std::string> log;
  ASSERT_EQ(Send(Block(ENC_RES_720P, 50, 2097152), &log), 0);
  ASSERT_EQ(Send(Block(ENC_RES_720P, 10, 2097152), &log), 0);
  EXPECT_TRUE(Called(log, "HI_MPI_VENC_SetChnAttr"));
  VENC_CHN_ATTR_S a{};
  ASSERT_EQ(HI_MPI_VENC_GetChnAttr(kChan, &a), HI_SUCCESS);
  EXPECT_EQ(a.stAttrH264Cbr.u32Gop, 10u);
  // A bad block is refused before anything is stored or called.
  EncParam bad = Block(ENC_RES_720P, 401, 2097152);
  EXPECT_EQ(Send(bad, &log), HOST_CMD_BAD_PARAM);
  EXPECT_TRUE(log.empty()) << log.front();
  EXPECT_EQ(g_EncParam[kChan].IFrameInterval, 10u);
}

}  // namespace

// The capture of an SD channel follows its main encoder: the start-up leaves the VI at
// 8 frames per second, and the host's rate replaces that when the encoder is set up
// (a rate of 5 or less, or a fractional one, captures at 5).
TEST_F(EncSetParamTest, TheMainEncodersRateReachesTheSdCapture) {
  struct Case {
    uint32_t frameRate;
    const char* viRate;  // in the VI attribute call
  };
  const Case cases[] = {{25, "fps=25/25"}, {12, "fps=25/12"}, {3, "fps=25/5"}, {0x00020001, "fps=25/5"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frameRate);
    plat::VencResetAll();
    ResetEncRecords();
    MakeEncoder(4, false, true);
    ViParam& p = viParam[kChan];
    p.ViChn = 5;
    p.vs = kVsPal;
    p.fps = 25;
    p.height = 576;
    p.ownerChip = 1;
    EncParam b = Block(ENC_RES_D1, 50, 1048576);
    b.frameRate = c.frameRate;
    std::vector<std::string> log;
    ASSERT_EQ(Send(b, &log), 0);
    bool seen = false;
    for (const std::string& e : log)
      if (e.rfind("HI_MPI_VI_SetChnAttr(chn=5 ", 0) == 0) seen = e.find(c.viRate) != std::string::npos;
    EXPECT_TRUE(seen) << "no VI attributes with " << c.viRate;
    StopEncRecv(kChan);
  }
}
