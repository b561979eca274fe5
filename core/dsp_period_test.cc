/*
 * Checks the period thread's work without running the thread. The arithmetic helpers are tested on
 * plain numbers; the fixture then plays chip 1 of a cascade with 32 channels, connected to chip 0
 * over the message link, and calls the statistics round or the status sender directly. Results are
 * read in two places: in the status records of the parameter block, and in the messages that
 * arrive. The fixture swaps in its own parameter block and channel counts and restores the old
 * ones afterwards.
 */
#include "core/dsp_period.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/cascade_chan_map.h"
#include "core/chan_statistics.h"
#include "core/dsp_chan_counts.h"
#include "core/pciv_msg.h"
#include "core/wire/dsp_init_para.h"
#include "core/wire/le.h"
#include "platform/link_test_fixture.h"
#include "venc/enc_status_msg.h"
#include "venc/relay_flags.h"
#include "vin/vin_start.h"

namespace {

TEST(StatRateTest, RoundsPerSecondRates) {
  EXPECT_EQ(StatRate(1000000, 40) * 8, 2000000u);  // (10,000,000 + 20) / 40 x 8
  EXPECT_EQ(StatRate(3, 40), 1u);                  // (30 + 20) / 40
  EXPECT_EQ(StatRate(1, 40), 0u);
  EXPECT_EQ(StatRate(100, 0), 0u);
  // From 100.9 s to 104.85 s is 3.95 s, cut to 39 tenths, not rounded to 40. The reversed pair
  // stands for a clock set back.
  timeval a{100, 900000}, b{104, 850000};
  EXPECT_EQ(ElapsedTenths(a, b), 39u);
  EXPECT_EQ(ElapsedTenths(b, a), 0u);
}

TEST(PtsSyncTargetTest, ShortRoundTripsMoveToTheHostsPtsPlusHalf) {
  uint64_t pts = 0;
  // 29,999 us is the longest round trip still accepted; the odd value also shows that half of it
  // is rounded down.
  ASSERT_TRUE(PtsSyncTarget(1000000, 29999, 0, &pts));
  EXPECT_EQ(pts, 1000000u + 14999);
  EXPECT_FALSE(PtsSyncTarget(1000000, 30000, 0, &pts));
  // A forced round ignores the limit and adds nothing for the trip.
  ASSERT_TRUE(PtsSyncTarget(1000000, 500000, 1, &pts));
  EXPECT_EQ(pts, 1000000u);
}

// A further chip of a cascade that serves 32 channels (variant 3 keeps its own range).
class ChanStatusMsgTest : public LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    dip_ = new DspInitPara{};
    saved_ = g_pDspInitPara;
    g_pDspInitPara = dip_;
    dip_->viType = 3;
    dip_->dspIdx = 1;
    savedCnt_ = g_DspChanCnt;
    g_DspChanCnt = {32, 0, 0, 1};
    InitCascadeChanMap();
    for (uint32_t c = 0; c < 32; ++c) {
      // Word 2 is the input standard, which must not be 0 for a channel to report a signal. A
      // different value per channel also lets the tests recognise a record inside a message.
      dip_->chanStatus[c].word[2] = c + 1;
      viParam[c] = {};
      // Only channel 0 gets standard 1; channel 2, used below, gets 3 and so falls under the 25
      // frames case.
      viParam[c].vs = c + 1;
      viParam[c].fps = 25;
      viParam[c].bLossSig = c == 5;
      viParam[c].ownerChip = 1;
    }
    // Both ends have to connect to each other's port before anything can be sent. Chip 1 comes
    // second, so the test body goes on as the sending chip.
    AsChip(0);
    ASSERT_EQ(PcivConnectMsgPort(1, PCIV_MSGPORT_REPORT), 0);
    AsChip(1);
    ASSERT_EQ(PcivConnectMsgPort(0, PCIV_MSGPORT_REPORT), 0);
  }
  void TearDown() override {
    PcivCloseMsgPort(0, PCIV_MSGPORT_REPORT);
    PcivCloseMsgPort(1, PCIV_MSGPORT_REPORT);
    // The channel parameters are global, so they are cleared for the tests that follow.
    for (ViParam& v : viParam) v = {};
    g_DspChanCnt = savedCnt_;
    g_pDspInitPara = saved_;
    delete dip_;
    LinkFixture::TearDown();
  }
  // Collects up to two messages. An empty read is followed by a 5 ms sleep, so after 200 tries,
  // about a second, it gives up and returns what it has; callers check the number.
  std::vector<PcivMsg> Received() {
    std::vector<PcivMsg> got;
    PcivMsg m;
    for (int i = 0; i < 200 && got.size() < 2; ++i) {
      if (PCIV_ReadMsg(1, PCIV_MSGPORT_REPORT, &m) == 0) got.push_back(m);
      else usleep(5000);
    }
    return got;
  }
  DspInitPara* dip_ = nullptr;
  DspInitPara* saved_ = nullptr;
  DspChanCounts savedCnt_{};
};

TEST_F(ChanStatusMsgTest, ThirtyTwoChannelsGoAsTwoMessagesWithinTheBodyLimit) {
  ASSERT_EQ(SendEncStatusToMaster(), 0);
  std::vector<PcivMsg> got = Received();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].head.MsgType, static_cast<uint32_t>(PCIV_MSG_CHAN_STATUS));
  // An 8-byte head of the body holds the first and last channel, followed by 176 bytes per
  // channel. The first message carries channels 0 to 22, which is 23 records, and the second the
  // remaining 9.
  EXPECT_EQ(got[0].head.MsgLen, 8u + 23 * 176);
  EXPECT_EQ(wire::RdLe32(got[0].body), 0u);
  EXPECT_EQ(wire::RdLe32(got[0].body + 4), 22u);
  EXPECT_EQ(got[1].head.MsgLen, 8u + 9 * 176);
  EXPECT_EQ(wire::RdLe32(got[1].body), 23u);
  EXPECT_EQ(wire::RdLe32(got[1].body + 4), 31u);
  // Record of channel 30: word 2 is 31.
  EXPECT_EQ(wire::RdLe32(got[1].body + 8 + 7 * 176 + 8), 31u);
}

TEST_F(ChanStatusMsgTest, StatisticsBecomeRatesSignalAndFrameRateThenGoUp) {
  g_EncChanStat[2].word[11] = 1000000;  // bytes: word 20 is the bit rate
  g_EncChanStat[2].word[8] = 100;
  g_EncChanStat[2].word[14] = 500000;
  g_RelayRecFlags[2] = 1;
  // 40 tenths stand for a round of 4 seconds, given directly so that the expected rates do not
  // depend on the clock.
  UpdateChanStatisticsOver(40);
  const uint32_t* w = dip_->chanStatus[2].word;
  EXPECT_EQ(w[20], 2000000u);
  EXPECT_EQ(w[23], 25u);      // (1,000 + 20) / 40
  // 500,000 bytes over 4 s are 1,000,000 bits per second before the halving.
  EXPECT_EQ(w[35], 500000u);  // relayed: halved
  EXPECT_EQ(w[25], 25u);  // not a variant 20 to 48, standard not 1
  EXPECT_EQ(w[34], 25u);
  EXPECT_EQ(w[0], 1u);                        // signal and a standard
  // Channel 5 has a standard but is flagged as lost, so the standard alone does not make a signal.
  EXPECT_EQ(dip_->chanStatus[5].word[0], 0u);  // lost
  EXPECT_EQ(g_EncChanStat[2].word[11], 0u);    // cleared
  EXPECT_EQ(g_EncChanStat[2].word[14], 0u);
  // The relay flags are global and TearDown does not touch them, so the test clears its own.
  g_RelayRecFlags[2] = 0;
  EXPECT_EQ(Received().size(), 2u);  // type 8 sent by the round
}

}  // namespace
