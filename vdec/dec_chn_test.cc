/*
 * Runs the channel life cycle against a platform layer whose calls can be made to fail and whose
 * zones can be resized. The tests look at the results from three sides: the decoder record, the
 * VDEC channel itself and the number in the module pool. They rely on the pool being fresh, so
 * that the first channel created is number 0.
 */
#include "vdec/dec_chn.h"

#include <gtest/gtest.h>

#include "core/module_pool.h"
#include "platform/mmz.h"
#include "platform/mpi_vdec.h"
#include "platform/mpi_vpss.h"
#include "vdec/dec_test_fixture.h"

namespace {

constexpr uint32_t kGrp = 10;

class DecChnTest : public DecBoardFixture {
 protected:
  void SetUp() override {
    DecBoardFixture::SetUp();
    dip_->viType = 20;
    InitModuleChan();
    VPSS_GRP_ATTR_S a{4096, 4080, PIXEL_FORMAT_YUV_SEMIPLANAR_420, HI_FALSE, HI_FALSE, HI_FALSE, HI_FALSE, HI_FALSE, 0};
    // Decode records start this group at the end of CreateDecChn, so it has to exist for creation
    // to return 0.
    ASSERT_EQ(HI_MPI_VPSS_CreateGrp(kGrp, &a), HI_SUCCESS);
    for (uint32_t i = 0; i < 4; ++i) Fresh(i);
  }
  void TearDown() override {
    // Some tests end with a channel still alive, so the platform state is cleared before the next
    // one.
    plat::VdecReset();
    plat::VpssReset();
    DecBoardFixture::TearDown();
  }
  vDecParam& Fresh(uint32_t idx) {
    vDecParam& p = g_vDecParam[idx];
    p.chan = idx;
    p.vdecChan = -1;
    p.width = 64;
    p.height = 48;
    p.enType = kDecTypeMjpeg;
    p.bindVpssGrp = kGrp;
    p.bZoom = 0;
    p.bRecoding = 0;
    p.dispMask = 0;
    return p;
  }
  // Requests one exact number and returns it at once, which leaves the pool as it was found.
  static bool PoolSlotFree(uint32_t want) {
    uint32_t c = 0;
    if (QueModuleChanWithGivenNum(kPoolModVdec, want, &c) != 0) return false;
    DeQueModuleChan(kPoolModVdec, c);
    return c == want;
  }
  static bool VdecExists(int32_t chn) {
    VDEC_CHN_ATTR_S a{};
    return HI_MPI_VDEC_GetChnAttr(chn, &a) == HI_SUCCESS;
  }
};

TEST_F(DecChnTest, CreateAndDestroyRoundTrip) {
  vDecParam& p = g_vDecParam[0];
  ASSERT_EQ(CreateDecChn(&p), 0);
  ASSERT_EQ(p.vdecChan, 0);
  EXPECT_EQ(g_VdecChnInfo[0].inUse, 1u);
  EXPECT_EQ(g_VdecChnInfo[0].enType, kDecTypeMjpeg);
  VDEC_PRTCL_PARAM_S prtcl{};
  ASSERT_EQ(HI_MPI_VDEC_GetPrtclParam(0, &prtcl), HI_SUCCESS);
  EXPECT_EQ(prtcl.au32Param[kVdecPrtclDisplayFrames], 1u);  // a decode channel shows one frame
  VDEC_CHN_ATTR_S attr{};
  ASSERT_EQ(HI_MPI_VDEC_GetChnAttr(0, &attr), HI_SUCCESS);
  // 64x48 computes to 4608, so the minimum buffer size applies.
  EXPECT_EQ(attr.u32BufSize, 152064u);
  EXPECT_EQ(CreateDecChn(&p), 0);  // exists: nothing new
  EXPECT_FALSE(PoolSlotFree(0));
  ASSERT_EQ(DestroyDecChn(&p), 0);
  EXPECT_EQ(p.vdecChan, -1);
  EXPECT_EQ(g_VdecChnInfo[0].inUse, 0u);
  EXPECT_FALSE(VdecExists(0));
  EXPECT_TRUE(PoolSlotFree(0));
  EXPECT_EQ(DestroyDecChn(&p), 0);  // none: nothing to do
}

TEST_F(DecChnTest, UndecodableOrUnknownSizeTakesNothing) {
  struct Case {
    uint32_t enType, w, h;
    int32_t want;
  };
  // The last case has a width of 0, which gives 0 instead of -2 but still creates no channel.
  const Case cases[] = {{kDecTypeH264, 5648, 16, -2}, {kDecTypeH264, 5632, 4240, -2}, {97, 64, 48, -2},
                        {kDecTypeH264, 0, 48, 0}};
  for (const Case& c : cases) {
    vDecParam& p = Fresh(1);
    p.enType = c.enType;
    p.width = c.w;
    p.height = c.h;
    EXPECT_EQ(CreateDecChn(&p), c.want) << c.w << "x" << c.h;
    EXPECT_EQ(p.vdecChan, -1);
    EXPECT_TRUE(PoolSlotFree(0));
  }
}

// A failure after the VDEC channel exists destroys it and gives the pool channel
// back, and the caller gets the code instead of success.
TEST_F(DecChnTest, LateFailuresReleaseEverythingAndReport) {
  // The first call fails before the channel is created and the other two after it, so both ways of
  // cleaning up are covered.
  const char* calls[] = {"HI_MPI_SYS_SetMemConf", "HI_MPI_VDEC_SetPrtclParam", "HI_MPI_VDEC_StartRecvStream"};
  for (const char* call : calls) {
    SCOPED_TRACE(call);
    vDecParam& p = Fresh(0);
    plat::MpiInjectFailure(call, static_cast<HI_S32>(0xA0058099));
    EXPECT_EQ(CreateDecChn(&p), static_cast<int32_t>(0xA0058099));
    EXPECT_EQ(p.vdecChan, -1);
    EXPECT_FALSE(VdecExists(0));
    EXPECT_TRUE(PoolSlotFree(0));
    plat::MpiClearFailures();
  }
}

TEST_F(DecChnTest, FullZoneRetriesInTheOtherZoneWhereTheBoardAllows) {
  // The 4096 set here is below the 152064 that the stream buffer asks for, so the first attempt
  // runs out of memory.
  plat::MmzSetZone("ddr1", 4096);  // channel 0's zone on these boards
  vDecParam& p = g_vDecParam[0];
  ASSERT_EQ(CreateDecChn(&p), 0);  // variant 20: again in the default zone
  EXPECT_EQ(p.vdecChan, 0);
  ASSERT_EQ(DestroyDecChn(&p), 0);
  // Board 4 also puts channel 0 in ddr1, but NoMemRetryBoard accepts it, so the first failure is
  // final and comes back as -2.
  dip_->viType = 4;  // no second try
  EXPECT_EQ(CreateDecChn(&p), -2);
  EXPECT_EQ(p.vdecChan, -1);
  EXPECT_TRUE(PoolSlotFree(0));
}

TEST_F(DecChnTest, RecodingKeepsTheDecoder) {
  vDecParam& p = g_vDecParam[0];
  ASSERT_EQ(CreateDecChn(&p), 0);
  p.bRecoding = 1;
  // The result is 0 although nothing was destroyed, so the channel itself is checked as well.
  EXPECT_EQ(DestroyDecChn(&p), 0);
  EXPECT_EQ(p.vdecChan, 0);
  EXPECT_TRUE(VdecExists(0));
}

TEST_F(DecChnTest, ResetDecoderRestartsAndMarksTheOwningRecord) {
  vDecParam& a = g_vDecParam[0];
  vDecParam& b = Fresh(2);
  ASSERT_EQ(CreateDecChn(&a), 0);
  ASSERT_EQ(CreateDecChn(&b), 0);
  // Record 2 owning channel 1 keeps the two kinds of number apart: reading the channel number as a
  // record index would mark the wrong record.
  ASSERT_EQ(b.vdecChan, 1);
  b.bNeedIframe = 0;
  b.pubPtsMs = 77;
  a.bNeedIframe = 0;
  // Flag 1: the number is VDEC channel 1, owned by record 2.
  ASSERT_EQ(ResetDecoder(1, 1), 0);
  EXPECT_EQ(b.bNeedIframe, 1u);
  EXPECT_EQ(b.bUpdataDecTime, 1u);
  EXPECT_EQ(b.pubPtsMs, 0u);
  EXPECT_EQ(b.pubIFrameTime, kPubIFrameNone);
  // Record 0 must stay unmarked, since its own channel was not restarted.
  EXPECT_EQ(a.bNeedIframe, 0u);
  VDEC_CHN_STAT_S st{};
  ASSERT_EQ(HI_MPI_VDEC_Query(1, &st), HI_SUCCESS);
  EXPECT_EQ(st.bStartRecvStream, HI_TRUE);
  plat::MpiInjectFailure("HI_MPI_VDEC_ResetChn", static_cast<HI_S32>(0xA0058012));
  EXPECT_EQ(ResetDecoder(0, 0), static_cast<int32_t>(0xA0058012));
  EXPECT_EQ(ResetDecoder(3, 0), 0);  // no VDEC channel
  EXPECT_EQ(ResetDecoder(98, 1), 0);
  EXPECT_EQ(ResetVdec(0), 0);
}

TEST_F(DecChnTest, NoCamerasLeaveEveryDisplayFree) {
  for (uint32_t d = 0; d < 8; ++d) EXPECT_EQ(IsDispFreeOfIpc(d), 1);
}

}  // namespace
