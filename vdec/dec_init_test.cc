/*
 * Runs the decoder and VPSS start-up for several board types and checks what they leave in the
 * global records and the host's descriptors. The fixture supplies a zeroed parameter block, so
 * each test sets viType and the channel counts before it calls the start-up. The records are
 * global and are cleared after each test, while the VPSS test resets the groups itself.
 */
#include <gtest/gtest.h>

#include "vdec/dec_test_fixture.h"
#include "core/module_pool.h"
#include "platform/mpi_vpss.h"
#include "vdec/dec_chn.h"
#include "vdec/vdec_param.h"
#include "vdec/vdec_start.h"

namespace {

using DecInitTest = DecBoardFixture;

TEST_F(DecInitTest, MmzBlockBoardSlicesOneBlockIntoConsecutiveRings) {
  dip_->viType = 7;
  dip_->decChanCnt = 4;
  ASSERT_EQ(InitDecoder(), 0);
  EXPECT_EQ(max_decode_ability, 950400u);
  for (uint32_t c = 0; c < 4; ++c) {
    SCOPED_TRACE(c);
    const DecInputState& s = g_DecInputState[c];
    // Physical and virtual addresses advance by the same stride: channel 3 lies 1769472 bytes
    // behind channel 0 in both.
    EXPECT_EQ(s.ringPhy, g_DecInputState[0].ringPhy + c * 589824);
    EXPECT_EQ(s.in.ringBuf, g_DecInputState[0].in.ringBuf + c * 589824);
    EXPECT_EQ(s.in.ringSize, 524288u);
    EXPECT_EQ(s.in.ringSpare, 65536u);
    EXPECT_EQ(g_vDecParam[c].bInMmzBlock, 1u);
    EXPECT_EQ(dip_->decRing[c].phyAddr, s.ringPhy);
    EXPECT_EQ(dip_->decRing[c].ringAddr, s.ringPhy);
    EXPECT_EQ(dip_->decRing[c].size, 524288u);
  }
}

TEST_F(DecInitTest, HdBoardChannelsGetTheirBuffersAndDefaults) {
  dip_->viType = 20;
  dip_->decChanCnt = 2;
  dip_->decRing[1].writeOff = 99;  // stale from an earlier run
  ASSERT_EQ(InitDecoder(), 0);
  EXPECT_EQ(max_decode_ability, 2916000u);
  for (uint32_t c = 0; c < 2; ++c) {
    SCOPED_TRACE(c);
    const vDecParam& p = g_vDecParam[c];
    EXPECT_EQ(p.chan, c);
    EXPECT_EQ(p.vdecChan, -1);
    EXPECT_EQ(p.zoomChan, 1u);
    EXPECT_EQ(p.voChn[2], c);
    EXPECT_EQ(p.width, 704u);
    EXPECT_EQ(p.height, 576u);
    EXPECT_EQ(p.StreamJointBufLen, 1228800u);
    EXPECT_NE(p.pStreamJointBuf, nullptr);
    EXPECT_NE(p.skipRefCtrl, nullptr);
    EXPECT_NE(g_DecInputState[c].psDemux, nullptr);
    EXPECT_NE(dip_->decRing[c].phyAddr, 0u);
    EXPECT_EQ(dip_->decRing[c].size, 0x1C0000u);
    // The stale 99 on channel 1 must be gone, or the new ring would seem to hold 99 bytes.
    EXPECT_EQ(dip_->decRing[c].writeOff, 0u);
    const DecFrameRing& f = g_DecFrameRing[c];
    EXPECT_NE(f.ringBuf, nullptr);
    EXPECT_EQ(f.size, 2u << 20);
    EXPECT_EQ(f.expectnew, 1u);
    EXPECT_EQ(f.ringWord, -1);
  }
  // Channel 2 lies beyond decChanCnt, so its record is cleared but gets no buffers.
  EXPECT_EQ(g_vDecParam[2].pStreamJointBuf, nullptr);
}

TEST_F(DecInitTest, OtherChipsSetNothingUp) {
  struct Case {
    uint32_t viType, dspIdx;
  };
  // Either condition is enough alone: viType 20 on chip index 1, or viType 2 on index 0.
  for (const Case c : {Case{20, 1}, Case{2, 0}}) {
    dip_->viType = c.viType;
    dip_->dspIdx = c.dspIdx;
    dip_->decChanCnt = 2;
    ASSERT_EQ(InitDecoder(), 0);
    EXPECT_EQ(g_DecInputState[0].in.ringBuf, nullptr);
    EXPECT_EQ(dip_->decRing[0].phyAddr, 0u);
  }
}

TEST_F(DecInitTest, VpssPoolGroupsAreCreatedAndHandedOut) {
  InitModuleChan();
  plat::VpssReset();
  dip_->viType = 20;
  dip_->decChanCnt = 4;
  dip_->IpcChanCnt = 2;
  ASSERT_EQ(InitVpssForVdec(), 0);
  ASSERT_EQ(g_VdecVpssPool.count, 6u);
  for (uint32_t i = 0; i < 6; ++i) {
    plat::VpssGrpInfo info{};
    ASSERT_TRUE(plat::VpssGetInfo(static_cast<HI_S32>(g_VdecVpssPool.entry[i].group), &info));
    EXPECT_TRUE(info.created);
    // The start-up enables channels 1 to 4 only, so channel 0 must stay off.
    EXPECT_FALSE(info.chnEnabled[0]);
    EXPECT_TRUE(info.chnEnabled[4]);
    EXPECT_EQ(info.attr.u32MaxW, 4096u);
  }
  const int32_t first = GetVpssGrpForVdec();
  // With no group in use yet, the first pool entry is handed out.
  EXPECT_EQ(first, static_cast<int32_t>(g_VdecVpssPool.entry[0].group));
  EXPECT_EQ(ReleaseVpssGrpForVdec(static_cast<uint32_t>(first)), 0);
  // A failing creation ends the start-up with its code and keeps what was made.
  plat::VpssReset();
  // The group numbers taken by the first run are reset together with the groups, so the second run
  // starts from the same state.
  InitModuleChan();
  plat::MpiInjectFailure("HI_MPI_VPSS_CreateGrp", static_cast<HI_S32>(0xA0078012));
  EXPECT_NE(InitVpssForVdec(), 0);
  // The very first creation fails, so the count shows the zero set on entry and not the six of the
  // earlier run.
  EXPECT_EQ(g_VdecVpssPool.count, 0u);
  plat::MpiClearFailures();
  plat::VpssReset();
}

}  // namespace
