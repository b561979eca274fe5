// The H.264 attributes of a record: on HD boards the rate control starts from what
// the VI channel already thins; the input description is read under the record lock.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "platform/mpi_venc.h"
#include "platform/mpi_vi.h"
#include "venc/enc_ctrl.h"
#include "venc/enc_setup.h"
#include "venc/enc_test_fixture.h"
#include "venc/venc_cmds.h"
#include "vin/video_std.h"

namespace {

constexpr uint32_t kChan = 1;
constexpr uint32_t kSub = kChan + kSubRecordOffset;
constexpr uint32_t kHdBoard = 30;  // HD inputs
constexpr uint32_t kSdBoard = 26;  // SD inputs only
constexpr uint32_t kVs1080p50 = 15;  // "1080P_50HZ"

class EncH264CfgTest : public EncRecordsFixture {
 protected:
  // Channel kChan of a `viType` board with a 1080p50 or a PAL input, its main and sub
  // records filled as the start-up fills them, the VI channel configured.
  void MakeChannel(uint32_t viType, bool hd) {
    Board(viType, 4, 0);
    const uint32_t vs = hd ? kVs1080p50 : kVsPal;
    const VideoStd& s = VideoStdOf(vs);
    ViParam& v = viParam[kChan];
    v.vs = vs;
    v.fps = s.fps;
    v.width = s.width;
    v.height = s.height;
    v.sizeClass = s.sizeClass;
    v.bHdMode = s.bHd;
    v.ViChn = kChan;
    for (uint32_t rec : {kChan, kSub}) {
      EncCtrl& e = encCtrl[rec];
      e.bValid = 1;
      e.VeGroup = e.VeChn = rec;
      e.mainIdx = kChan;
      e.subIdx = kSub;
      e.bSub = rec == kSub;
      e.chanMode = ENC_MODE_LOCAL;
      ASSERT_EQ(HI_MPI_VENC_CreateGroup(static_cast<VENC_GRP>(rec)), HI_SUCCESS);
      e.bEncoderMade = 1;
    }
    SetEncViSrcParam(kChan, vs, s.sizeClass, s.fps, s.width, s.height);
  }
  void SetViRate(HI_S32 src, HI_S32 dst) {
    VI_CHN_ATTR_S a{};
    a.stCapRect = {0, 0, 704, 576};
    a.stDestSize = {704, 576};
    a.enCapSel = 2;
    a.enPixFormat = PIXEL_FORMAT_YUV_SEMIPLANAR_420;
    a.s32SrcFrameRate = src;
    a.s32FrameRate = dst;
    ASSERT_EQ(HI_MPI_VI_SetChnAttr(static_cast<HI_S32>(kChan), &a), HI_SUCCESS);
  }
  void Ask(uint32_t rec, uint32_t resolution, uint32_t frameRate, bool cbr) {
    EncParam& p = g_EncParam[rec];
    p = EncParamTemplate(2);
    p.resolution = resolution;
    p.frameRate = frameRate;
    p.bCbr = cbr ? 1 : 0;
  }
};

TEST_F(EncH264CfgTest, RateControlStartsFromTheViRateOnHdBoards) {
  struct Case {
    const char* what;
    uint32_t viType;
    uint32_t rec;
    HI_S32 viSrc, viDst;  // VI frame-rate control
    uint32_t frameRate;
    bool cbr;
    uint32_t inRate, target;  // expected rate-control input and target rates
  };
  const Case cases[] = {
      {"HD, VI thins 50 to 25, input rate asked", kHdBoard, kChan, 50, 25, 0, true, 25, 25},
      {"HD, VI thins, 50 asked", kHdBoard, kChan, 50, 25, 50, false, 25, 25},
      {"HD, VI thins, 20 asked", kHdBoard, kChan, 50, 25, 20, true, 25, 20},
      {"HD, VI passes all", kHdBoard, kChan, -1, -1, 0, true, 50, 50},
      {"HD sub, 60 asked: half the input", kHdBoard, kSub, 50, 25, 60, true, 25, 25},
      {"HD, fractional rate kept", kHdBoard, kChan, 50, 25, 0x00020001, true, 25, 0x00020001},
      {"SD board, VI rate not read", kSdBoard, kChan, 50, 25, 0, true, 50, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::VencResetAll();
    ResetEncRecords();
    plat::ViReset();
    MakeChannel(c.viType, true);
    SetViRate(c.viSrc, c.viDst);
    Ask(c.rec, ENC_RES_1080P, c.frameRate, c.cbr);
    VENC_CHN_ATTR_S a{};
    ASSERT_EQ(GetH264eCfg(c.rec, &a), 0);
    const HI_U32 in = c.cbr ? a.stAttrH264Cbr.u32ViFrmRate : a.stAttrH264Vbr.u32ViFrmRate;
    const HI_U32 target = c.cbr ? a.stAttrH264Cbr.fr32TargetFrmRate : a.stAttrH264Vbr.fr32TargetFrmRate;
    EXPECT_EQ(in, c.inRate);
    EXPECT_EQ(target, c.target);
  }
}

// Video input rewrites a channel's input description while command 133 sets its
// parameters; both run under the record's lock (checked by the thread sanitizer).
TEST_F(EncH264CfgTest, InputDescriptionAndParameterCommandDoNotRace) {
  MakeChannel(kSdBoard, false);
  encCtrl[kChan].ownerChip = encCtrl[kSub].ownerChip = 1;  // packed elsewhere: no encoder calls
  std::atomic<bool> stop{false};
  std::atomic<uint32_t> writes{0};
  std::thread vin([&] {
    for (uint32_t i = 0; !stop.load(); ++i) {
      const uint32_t vs = i % 2 ? kVsNtsc : kVsPal;
      const VideoStd& s = VideoStdOf(vs);
      SetEncViSrcParam(kChan, vs, s.sizeClass, s.fps, s.width, s.height);
      writes.fetch_add(1);
    }
  });
  // Both sides run at the same time for a while, however the threads are scheduled.
  for (uint32_t i = 0; i < 200 || writes.load() < 200; ++i) {
    EncParam p = EncParamTemplate(2);
    p.frameRate = 2 + i % 24;
    p.bitRate = 8388608;
    uint8_t body[sizeof(EncParam)];
    std::memcpy(body, &p, sizeof body);
    uint32_t param = 0;
    EXPECT_EQ(HostEncSetParam(kChan, &param, body), 0);
    EncParam back;
    std::memcpy(&back, body, sizeof back);
    EXPECT_EQ(back.bitRate, (2 + i % 24) * 256000u) << "capped for an SD input";
  }
  stop = true;
  vin.join();
}

}  // namespace
