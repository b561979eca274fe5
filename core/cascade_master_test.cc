// Cascade position 0 against a further chip played in-process: chip 1 is position
// 0, chip 2 its one further chip, answering on its own thread.
#include "core/cascade_master.h"

#include <cstring>
#include <vector>

#include "core/cascade_chan_map.h"
#include "core/cascade_pciv_msgs.h"
#include "core/cascade_pciv_preview.h"
#include "core/cascade_test_link.h"
#include "core/dsp_init_para.h"
#include "core/pciv_msg.h"
#include "core/wire/data_block_header.h"
#include "core/wire/le.h"
#include "platform/mpi_pciv.h"
#include "platform/mpi_sys.h"
#include "vin/vin_start.h"

namespace {

// Covers both directions of the link. Messages sent down are read back with WaitSeen, while
// HandleUp passes a body straight to MasterHandleSlaveMsg as coming from the further chip at index
// 0, so the upward cases need not wait for its thread.
class CascadeMasterTest : public CascadeLinkFixture {
 protected:
  void SetUp() override {
    CascadeLinkFixture::SetUp();
    // Any value from 20 to 48 makes MakePcivChn choose field 4 whatever the picture size; the
    // preview test looks for that 4 in the message sent.
    d_->viType = 26;
  }
  static void HandleUp(uint32_t type, const std::vector<uint8_t>& body) {
    PcivMsg m{};
    m.head = {2, type, static_cast<uint32_t>(body.size()), 0};
    // An empty vector may return a null data pointer, which memcpy must not be given even for zero
    // bytes.
    if (!body.empty()) std::memcpy(m.body, body.data(), body.size());
    MasterHandleSlaveMsg(0, &m);
  }
};

TEST_F(CascadeMasterTest, ForwardingRules) {
  viParam[3].ownerChip = 1;  // captured by this further chip
  viParam[4].ownerChip = 2;  // by another one
  struct Case {
    uint32_t code, chan, param;
    bool forward;
    // Compared only where `forward` is true; a command that stays here has no pieces to count.
    uint32_t bytes, pieces;
    bool wait;
  } cases[] = {
      {219, 0, 0, false, 0, 0, false},           // never forwarded
      {116, 0, 0, true, 0, 1, false},            // a display command that goes anyway
      {110, 0, 0, false, 0, 0, false},           // other display commands stay here
      {109, 0, 0, false, 0, 0, false},           // ... unless the video cascade is on
      {256, 0, 0, false, 0, 0, false},           // decoder commands stay here
      {108, 3, 0, true, 36, 1, true},            // the capturing chip, always waiting
      {108, 4, 0, false, 0, 0, false},           // not the capturing chip
      {229, 4, 0, true, 1584, 1, true},          // all previews go to every chip
      {160, 0, 4052, true, 4052, 1, false},      // the font: the parameter's bytes
      {160, 0, 4053, true, 4053, 2, false},
      {160, 0, 0, true, 0, 1, false},
      {160, 0, 0x7FFFFFFF, true, kFontAreaLen, 67, false},  // bounded by the font area
      {215, 0, 0, true, 28160, 7, false},        // the no-signal picture
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    // Index 0 matches ownerChip 1, because ownerChip counts the further chips from 1. A piece
    // carries up to 4052 data bytes: 4052 needs one piece, 4053 needs two, 28160 needs seven, and
    // a command without data still takes one.
    ForwardPlan p = PlanForward(0, c.code, c.chan, &c.param, true);
    EXPECT_EQ(p.forward, c.forward);
    if (!c.forward) continue;
    EXPECT_EQ(p.bytes, c.bytes);
    EXPECT_EQ(p.pieces, c.pieces);
    EXPECT_EQ(p.wait, c.wait);
  }
  bUseVideoCascade = 1;
  // The table expects this command to stay here while the flag is off. The null parameter also
  // shows that planning it needs no parameter value.
  EXPECT_TRUE(PlanForward(0, 109, 0, nullptr, true).forward);
}

TEST_F(CascadeMasterTest, ForwardedCommandArrivesInPiecesInOrder) {
  // One byte more than a single piece holds, which forces a second message. The factor 7 makes
  // neighbouring bytes differ, so lost or swapped data shows up in the joined result.
  std::vector<uint8_t> font(4053);
  for (size_t i = 0; i < font.size(); ++i) font[i] = static_cast<uint8_t>(i * 7);
  uint32_t param = 4053;
  EXPECT_EQ(ForwardCmdToSlave(0, 160, 0, &param, font.data()), 0);
  EXPECT_EQ(ForwardCmdToSlave(5, 160, 0, &param, font.data()), 0);  // no such chip: nothing sent
  std::vector<SeenMsg> s = WaitSeen(2);
  ASSERT_EQ(s.size(), 2u);
  std::vector<uint8_t> joined;
  // Every piece repeats a 12-byte prefix, with the command at offset 0 and the parameter at offset
  // 8, and its share of the data follows. Joining the pieces in arrival order is what tests the
  // order.
  for (const SeenMsg& m : s) {
    EXPECT_EQ(m.head.MsgType, PCIV_MSG_HOST_CMD);
    EXPECT_EQ(m.head.RetVal, 0u);
    EXPECT_EQ(wire::RdLe32(m.body.data()), 160u);
    EXPECT_EQ(wire::RdLe32(m.body.data() + 8), 4053u);
    joined.insert(joined.end(), m.body.begin() + 12, m.body.end());
  }
  // A full piece is 12 + 4052 = 4064 bytes; the one byte left over gives 12 + 1 = 13.
  EXPECT_EQ(s[0].head.MsgLen, 4064u);
  EXPECT_EQ(s[1].head.MsgLen, 13u);
  EXPECT_EQ(joined, font);
}

TEST_F(CascadeMasterTest, PtsBaseGoesWithTheChipsOffset) {
  // Read before the sync, so that it is a lower limit for the time the message is built from.
  HI_U64 before = 0;
  ASSERT_EQ(HI_MPI_SYS_GetCurPts(&before), HI_SUCCESS);
  ASSERT_EQ(SyncPtsToSlaves(1), 0);
  std::vector<SeenMsg> s = WaitSeen(1);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].head.MsgType, PCIV_MSG_PTS_BASE);
  EXPECT_EQ(s[0].head.RetVal, 1u);
  ASSERT_EQ(s[0].body.size(), sizeof(PcivPtsBase));
  EXPECT_EQ(wire::RdLe32(s[0].body.data()), 1u);
  const uint64_t pts = wire::RdLe64(s[0].body.data() + 8);
  // The base is the current time plus 6000. The clock runs on between the reading above and the
  // sending, so the test accepts a window of 2000000 instead of one exact value.
  EXPECT_GE(pts, before + 6000);
  EXPECT_LT(pts, before + 6000 + 2000000);
}

TEST_F(CascadeMasterTest, UpwardMessagesAreBoundedBeforeUse) {
  // The body holds the first channel, the last channel, then one record of 44 words per channel.
  // For channels 2 to 3 the second record starts at 8 + 44 * 4 = 184.
  std::vector<uint8_t> st(8 + 2 * sizeof(ChanStatusRec), 0);
  wire::WrLe32(st.data(), 2);
  wire::WrLe32(st.data() + 4, 3);
  wire::WrLe32(st.data() + 8 + chan_status::kSignal * 4, 1);
  wire::WrLe32(st.data() + 8 + chan_status::kInputStd * 4, 2);
  wire::WrLe32(st.data() + 8 + 44 * 4 + chan_status::kInputStd * 4, 1);
  HandleUp(PCIV_MSG_CHAN_STATUS, st);
  EXPECT_EQ(d_->chanStatus[2].word[chan_status::kInputStd], 2u);
  EXPECT_EQ(viParam[2].vs, 2u);
  EXPECT_EQ(viParam[2].bLossSig, 0u);
  EXPECT_EQ(viParam[2].height, 576u);
  EXPECT_EQ(viParam[3].vs, 1u);
  EXPECT_EQ(viParam[3].bLossSig, 1u);  // no signal word

  // A last channel past the records, a range the body does not hold, a short body.
  d_->chanStatus[31] = {};
  // Channels 31 to 32 match the two records in size but run past the last channel. Channels 29 to
  // 31 all exist but need three records. Each message must be dropped whole, so even its first
  // channel stays unchanged.
  wire::WrLe32(st.data(), 31);
  wire::WrLe32(st.data() + 4, 32);
  HandleUp(PCIV_MSG_CHAN_STATUS, st);
  wire::WrLe32(st.data(), 29);
  wire::WrLe32(st.data() + 4, 31);
  HandleUp(PCIV_MSG_CHAN_STATUS, st);
  HandleUp(PCIV_MSG_CHAN_STATUS, {1, 0, 0});
  EXPECT_EQ(d_->chanStatus[31].word[chan_status::kInputStd], 0u);
  EXPECT_EQ(d_->chanStatus[29].word[chan_status::kInputStd], 0u);

  // Bit 5 is set and stays, bit 6 is set and then cleared, and channel 40 has no bit in a 32-bit
  // word, so only 1 << 5 remains.
  HandleUp(PCIV_MSG_COAX_ABILITY, {5, 1});
  HandleUp(PCIV_MSG_COAX_ABILITY, {6, 1});
  HandleUp(PCIV_MSG_COAX_ABILITY, {6, 0});
  HandleUp(PCIV_MSG_COAX_ABILITY, {40, 1});
  EXPECT_EQ(d_->reserved[reserved_word::kCoaxMask], 1u << 5);
  HandleUp(PCIV_MSG_BOARD_BUILD, {0x34, 0x12, 0, 0});
  EXPECT_EQ(d_->reserved[reserved_word::kAdBuild], 0x1234u);
}

// Globals, because the callback signature has no context argument through which a test object
// could be passed.
uint32_t g_sinkType, g_sinkChan, g_sinkLen;
int32_t Sink(const void* h, const void*, uint32_t len) {
  const auto* head = static_cast<const DataBlockHeader*>(h);
  g_sinkType = head->dataType;
  g_sinkChan = head->chan;
  g_sinkLen = len;
  return 0;
}

TEST_F(CascadeMasterTest, ResultsGoToTheSinkAndPtsRequestsAreAnswered) {
  HandleUp(PCIV_MSG_MD_RESULT, {7, 0, 0, 0, 1, 2, 3, 4});  // no sink: nothing happens
  g_HostDataCallback = Sink;
  HandleUp(PCIV_MSG_MD_RESULT, {7, 0, 0, 0, 1, 2, 3, 4});
  // The first four bytes of the body are the channel and only the rest is payload, so 8 bytes
  // arrive at the sink as length 4.
  EXPECT_EQ(g_sinkType, 49u);
  EXPECT_EQ(g_sinkChan, 7u);
  EXPECT_EQ(g_sinkLen, 4u);
  // Cleared because the 49 from the accepted result would otherwise still stand and hide whether
  // the next message reached the sink.
  g_sinkType = 0;
  HandleUp(PCIV_MSG_MD_RESULT, {40, 0, 0, 0, 1});  // no such channel
  EXPECT_EQ(g_sinkType, 0u);
  HandleUp(PCIV_MSG_GET_PTS, {});
  std::vector<SeenMsg> s = WaitSeen(1);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].port, PCIV_MSGPORT_REPORT);
  EXPECT_EQ(s[0].head.MsgType, PCIV_MSG_ACK);
  EXPECT_EQ(s[0].head.MsgLen, 8u);
}

TEST_F(CascadeMasterTest, PreviewChannelGoesUpAndDownOnBothChips) {
  viParam[3].ownerChip = 1;
  viParam[3].vs = 2;
  viParam[3].voDev[0] = 0;
  ASSERT_EQ(CreatePcivPreview(3, 3, 704, 576, 1), 0);
  EXPECT_EQ(plat::PcivChnState(3), 1);
  // The fifth argument is 0, so no VPSS group sits in between and the source of the window must be
  // the PCIV channel itself.
  ASSERT_EQ(SetPcivPreview(3, 0, 5, 3, 0, 1, 1), 0);
  MPP_CHN_S src{};
  const MPP_CHN_S vo{HI_ID_VOU, 0, 5};
  ASSERT_EQ(HI_MPI_SYS_GetBindbyDest(&vo, &src), HI_SUCCESS);
  EXPECT_EQ(src.enModId, HI_ID_PCIV);
  EXPECT_EQ(src.s32ChnId, 3);
  ASSERT_EQ(StopPcivPreview(3, 0, 5, 3, 1), 0);
  EXPECT_NE(HI_MPI_SYS_GetBindbyDest(&vo, &src), HI_SUCCESS);
  ASSERT_EQ(DestroyPcivPreview(3, 3, 1), 0);
  EXPECT_EQ(plat::PcivChnState(3), 0);
  std::vector<SeenMsg> s = WaitSeen(4);
  ASSERT_EQ(s.size(), 4u);
  EXPECT_EQ(s[0].head.MsgType, PCIV_MSG_PREVIEW_CREATE);
  // 4 bytes of channel number, 112 of attributes and 48 reserved make 164.
  EXPECT_EQ(s[0].head.MsgLen, 164u);
  PcivPreviewCreateBody cb;
  std::memcpy(&cb, s[0].body.data(), sizeof(cb));
  EXPECT_EQ(cb.pcivChn, 3u);
  EXPECT_EQ(cb.attr.u32Width, 704u);
  EXPECT_EQ(cb.attr.u32Field, 4u);  // viType 26
  EXPECT_EQ(cb.attr.u32Count, 4u);
  EXPECT_EQ(s[1].head.MsgType, PCIV_MSG_PREVIEW_BIND);
  EXPECT_EQ(wire::RdLe32(s[1].body.data() + 20), 1u);  // the large-window flag
  EXPECT_EQ(s[2].head.MsgType, PCIV_MSG_SET_PCIV_UNBIND);
  EXPECT_EQ(s[3].head.MsgType, PCIV_MSG_PCIV_DESTROY);
  // A channel that no further chip captures is refused.
  EXPECT_EQ(CreatePcivPreview(4, 4, 704, 576, 0), -1);
}

}  // namespace
