/*
 * Drives the message loop one message at a time, without its thread, and watches what reaches the
 * dispatcher and how many acknowledgements the host gets. The fixture connects both ends of port
 * 100, then replaces the dispatcher and the system start with hooks that record their calls in
 * globals. Piece and Msg build messages and pass them straight to MsgLoopHandle. Acknowledgements
 * are counted by reading the host's end until it stays quiet, and the total runs on through a
 * test.
 */
#include "core/msg_loop.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/dsp_init_para.h"
#include "core/pciv_msg.h"
#include "core/wire/le.h"
#include "core/wire/slave_init_para.h"
#include "platform/clock.h"
#include "platform/link_test_fixture.h"
#include "platform/mpi_sys.h"

namespace {

// One dispatched command. The body is copied because the loop reuses its buffer for the next one;
// acksBefore is the number of acknowledgements sent by the time the handler ran.
struct Call {
  uint32_t code, chan, param;
  std::vector<uint8_t> body;
  uint32_t acksBefore;
};
// Globals, because the hooks are plain function pointers and their lambdas cannot capture the
// fixture.
std::vector<Call> g_calls;
uint32_t g_acksSeen = 0;
uint32_t g_starts = 0;

// The loop runs on the chip (1); the test plays the host (0) and counts acks.
class MsgLoopTest : public LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    // Each end connects in the role of its own chip; the test then stays chip 1, where the loop
    // runs.
    AsChip(0);
    ASSERT_EQ(PcivConnectMsgPort(1, 100), 0);
    AsChip(1);
    ASSERT_EQ(PcivConnectMsgPort(0, 100), 0);
    ASSERT_TRUE(MsgLoopInit(&st_));
    st_.dispatch = [](uint32_t code, uint32_t chan, uint32_t* p, uint8_t* body) {
      g_acksSeen += CountAcks();
      // The hook gets no length, so it copies the full request of command 125 and the first 64
      // bytes of any other.
      uint32_t len = code == 125 ? 5904 : 64;
      g_calls.push_back({code, chan, *p, std::vector<uint8_t>(body, body + len), g_acksSeen});
      return 0;
    };
    st_.start = [](DspInitPara* dip) {
      ++g_starts;
      // Sets the flag the real start would set, so commands are run and wait requests answered
      // from here on.
      __atomic_store_n(&dip->readyFlag, 1, __ATOMIC_RELEASE);
      return 0;
    };
    g_calls.clear();
    g_acksSeen = 0;
    g_starts = 0;
    dip_ = AttachDspInitPara();
    // Clears the ready flag as well, so each test begins before the system start.
    std::memset(dip_, 0, sizeof(*dip_));
  }
  void TearDown() override {
    PcivCloseMsgPort(1, 100);
    PcivCloseMsgPort(0, 100);
    LinkFixture::TearDown();
  }
  // Reads until about 20 tries in a row find nothing, with 500 us between them; each message found
  // starts the count again. What it reads is gone, so callers add the result to g_acksSeen.
  static uint32_t CountAcks() {
    PcivMsg m{};
    uint32_t n = 0;
    for (int i = 0; i < 20; ++i) {
      if (PCIV_ReadMsg(1, 100, &m) == 0) {
        EXPECT_EQ(m.head.MsgType, 19u);
        ++n;
        i = 0;
      } else {
        usleep(500);
      }
    }
    return n;
  }
  // The total since the test began, including what the dispatch hook has already drained.
  uint32_t Acks() {
    g_acksSeen += CountAcks();
    return g_acksSeen;
  }
  void Piece(uint32_t code, uint32_t chan, uint32_t param, uint32_t dataLen, uint8_t fill, uint32_t retVal = 1) {
    PcivMsg m{};
    // The length covers the 12 bytes of code, channel and parameter as well as the data.
    m.head = {0, 1, 12 + dataLen, retVal};
    uint32_t w[3] = {code, chan, param};
    std::memcpy(m.body, w, 12);
    std::memset(m.body + 12, fill, dataLen);
    MsgLoopHandle(&st_, &m);
  }
  void Msg(uint32_t type, const void* body, uint32_t len, uint32_t retVal = 1) {
    PcivMsg m{};
    m.head = {0, type, len, retVal};
    if (len) std::memcpy(m.body, body, len);
    MsgLoopHandle(&st_, &m);
  }
  void Ready() { __atomic_store_n(&dip_->readyFlag, 1, __ATOMIC_RELEASE); }

  MsgLoopState st_;
  DspInitPara* dip_ = nullptr;
};

TEST_F(MsgLoopTest, PiecesOfACommandArriveAsOneBody) {
  Ready();
  // 4052 bytes fill a piece, and 5904 - 4052 leaves 1852 for the second.
  Piece(125, 3, 77, 4052, 0xAA);
  EXPECT_TRUE(g_calls.empty());
  Piece(125, 3, 78, 1852, 0xBB);
  ASSERT_EQ(g_calls.size(), 1u);
  const Call& c = g_calls[0];
  EXPECT_EQ(c.code, 125u);
  EXPECT_EQ(c.chan, 3u);
  EXPECT_EQ(c.param, 78u);  // the parameter of the last piece
  EXPECT_EQ(c.body[0], 0xAA);
  EXPECT_EQ(c.body[4051], 0xAA);
  // The two fill values meet at byte 4052, which shows that the second piece was appended and not
  // written over the first.
  EXPECT_EQ(c.body[4052], 0xBB);
  EXPECT_EQ(c.body[5903], 0xBB);
  EXPECT_EQ(c.acksBefore, 1u);  // the first piece's ack; the last comes after the handler
  EXPECT_EQ(Acks(), 2u);
}

TEST_F(MsgLoopTest, SizeZeroRunsAtOnceAndExtraDataIsKept) {
  Ready();
  Piece(102, 1, 0, 0, 0);  // request size 0
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].acksBefore, 0u);
  // The piece is taken whole: the request size decides when a command runs, not how much of a
  // piece is kept.
  Piece(101, 0, 0, 40, 0x11);  // request 16, piece carries 40
  ASSERT_EQ(g_calls.size(), 2u);
  EXPECT_EQ(g_calls[1].body[39], 0x11);
  Piece(261, 0, 0, 0, 0);  // no table entry: the dispatcher refuses it
  EXPECT_EQ(g_calls.size(), 3u);
  EXPECT_EQ(Acks(), 3u);
}

TEST_F(MsgLoopTest, CommandsBeforeTheStartAreAcknowledgedButNotRun) {
  Piece(102, 1, 0, 0, 0);
  Piece(101, 0, 0, 16, 0);
  EXPECT_TRUE(g_calls.empty());
  EXPECT_EQ(Acks(), 2u);
  // A short piece is refused; the assembly starts afresh afterwards.
  PcivMsg m{};
  // 8 bytes cannot hold the 12-byte head, so no code is read; the acknowledgement still comes.
  m.head = {0, 1, 8, 1};
  MsgLoopHandle(&st_, &m);
  EXPECT_EQ(Acks(), 3u);
}

TEST_F(MsgLoopTest, ParameterBlockStartsTheSystemOnceAndWaitRequestsAreAnsweredAfter) {
  Msg(4, nullptr, 0, 0);  // before the start: held, the loop goes on
  EXPECT_EQ(Acks(), 0u);
  std::vector<uint8_t> block(slave_init::kSize, 0);
  block[slave_init::kViType] = 8;
  block[slave_init::kEncChanCnt] = 4;
  uint32_t off = 0;
  for (uint32_t i = 0; i < slave_init::kPieces; ++i) {
    uint32_t len = slave_init::kSize - off < kPcivMsgMaxBody ? slave_init::kSize - off : kPcivMsgMaxBody;
    Msg(3, block.data() + off, len);
    off += len;
  }
  EXPECT_EQ(off, slave_init::kSize);
  EXPECT_EQ(g_starts, 1u);
  EXPECT_EQ(dip_->viType, 8u);
  EXPECT_EQ(dip_->encChanCnt, 4u);
  // 77 pieces of 4064 bytes and one of 1324 make 78 acknowledgements. The type 4 message is
  // answered in the same call as the last piece, because the start hook sets the ready flag.
  EXPECT_EQ(Acks(), 78u + 1u);  // every piece, and the held type 4
  Msg(3, block.data(), 100);    // after the block: dropped, still acknowledged
  // The dropped piece is number 80 and this answer number 81, although RetVal is 0.
  Msg(4, nullptr, 0, 0);        // answered at once, asked or not
  EXPECT_EQ(g_starts, 1u);
  EXPECT_EQ(Acks(), 81u);
}

TEST_F(MsgLoopTest, AStrayParameterPieceSpoilsOnlyItsOwnSequence) {
  // A piece that would pass the end drops the partial block, so the host's next
  // full sequence starts the system.
  std::vector<uint8_t> block(slave_init::kSize + kPcivMsgMaxBody, 0);  // room for a long last piece
  block[slave_init::kEncChanCnt] = 4;
  auto sendBlock = [&](uint32_t lastLen) {
    for (uint32_t off = 0; off < slave_init::kSize; off += kPcivMsgMaxBody) {
      uint32_t len = slave_init::kSize - off < kPcivMsgMaxBody ? lastLen : kPcivMsgMaxBody;
      Msg(3, block.data() + off, len, 0);
    }
  };
  struct Case {
    const char* what;
    uint32_t strayLen;  // a piece before the sequence
    // 77 * 4064 = 312928 bytes come before the last piece, which leaves room for 1324. With a
    // stray byte in front only 1323 are left, so the regular last piece no longer fits; in the
    // second case 4064 bytes meet the 1324.
    uint32_t lastLen;   // the sequence's last piece
  } cases[] = {{"a 1-byte piece first", 1, 1324}, {"a last piece of 4,064 bytes", 0, 4064}};
  for (const Case& c : cases) {
    // Clears initDone and the held bytes, so the second case can start the system again.
    MsgLoopReset(&st_);
    g_starts = 0;
    if (c.strayLen) Msg(3, block.data(), c.strayLen, 0);
    testing::internal::CaptureStdout();
    sendBlock(c.lastLen);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(g_starts, 0u) << c.what;
    EXPECT_NE(out.find("partial block dropped"), std::string::npos) << c.what << ": " << out;
    // The partial block is gone by now, so the same sequence with its proper last piece fits
    // exactly.
    sendBlock(1324);
    EXPECT_EQ(g_starts, 1u) << c.what;
    EXPECT_EQ(dip_->encChanCnt, 4u);
  }
}

TEST_F(MsgLoopTest, HeldBytesOfACommandThatCannotCompleteAreDropped) {
  // Request sizes: 134 needs 72 bytes, 125 needs 5,904 (one full piece and 1,852).
  struct Piece_ {
    uint32_t code, chan, len;
    uint8_t fill;
  };
  struct Case {
    const char* what;
    // Bytes that must be dropped are filled with 0xAA and those that must run with 0xBB, so a
    // leftover would show at the front of the body. In the last case 4052 + 1000 = 5052 is still
    // short of 5904, and a piece that is not full ends the command.
    std::vector<Piece_> pieces;
    uint32_t runCode, runChan;
    uint8_t fill;  // of the body the command runs with
  } cases[] = {
      {"a short piece, then the whole command", {{134, 1, 36, 0xAA}, {134, 1, 72, 0xBB}}, 134, 1, 0xBB},
      {"a full piece, then another command", {{125, 3, 4052, 0xAA}, {134, 1, 72, 0xBB}}, 134, 1, 0xBB},
      {"a full piece, then another channel's",
       {{125, 3, 4052, 0xAA}, {125, 4, 4052, 0xBB}, {125, 4, 1852, 0xBB}}, 125, 4, 0xBB},
      {"a full piece, then a short one, then the whole command",
       {{125, 3, 4052, 0xAA}, {125, 3, 1000, 0xAA}, {125, 3, 4052, 0xBB}, {125, 3, 1852, 0xBB}}, 125, 3, 0xBB},
  };
  Ready();
  for (const Case& c : cases) {
    g_calls.clear();
    testing::internal::CaptureStdout();
    // No acknowledgement is asked for, as this test looks only at the calls and the log.
    for (const Piece_& p : c.pieces) Piece(p.code, p.chan, 0, p.len, p.fill, 0);
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_EQ(g_calls.size(), 1u) << c.what;
    EXPECT_EQ(g_calls[0].code, c.runCode) << c.what;
    EXPECT_EQ(g_calls[0].chan, c.runChan) << c.what;
    EXPECT_EQ(g_calls[0].body[0], c.fill) << c.what;
    // The hook copies 64 bytes for command 134, so 63 is the last one that can be checked.
    EXPECT_EQ(g_calls[0].body[63], c.fill) << c.what;
    EXPECT_NE(out.find("bytes held dropped"), std::string::npos) << c.what << ": " << out;
  }
}

TEST_F(MsgLoopTest, BytesHeldBeforeTheSystemStartDoNotSpoilTheFirstCommandAfter) {
  // Held although the system is not up: readiness is looked at only once a command is complete.
  Piece(125, 3, 0, 4052, 0xAA, 0);  // the first piece of a command that never ends
  std::vector<uint8_t> block(slave_init::kSize, 0);
  for (uint32_t off = 0; off < slave_init::kSize; off += kPcivMsgMaxBody)
    Msg(3, block.data() + off, std::min<uint32_t>(kPcivMsgMaxBody, slave_init::kSize - off), 0);
  ASSERT_EQ(g_starts, 1u);
  // If the old 4052 bytes were still held, this piece would bring them to 8104, enough for 5904,
  // and the command would run at once with 0xAA in front.
  Piece(125, 3, 0, 4052, 0xBB, 0);
  Piece(125, 3, 0, 1852, 0xCC, 0);
  ASSERT_EQ(g_calls.size(), 1u);
  EXPECT_EQ(g_calls[0].body[0], 0xBB);
  EXPECT_EQ(g_calls[0].body[4052], 0xCC);
}

TEST_F(MsgLoopTest, ATransferPortTableIsReadFromAnyBodyThatHoldsItsPorts) {
  PcivClearTransPorts();
  std::vector<uint8_t> body(kTransPortsBodyLen, 0);
  for (uint32_t c = 0; c < kTransChanCnt; ++c) {
    // Channel 0 gets ports 103 and 104, channel 3 gets 109 and 110, so a mix-up of channels or of
    // the two tables shows.
    wire::WrLe32(body.data() + kTransPortsNoticeOff + 4 * c, 103 + 2 * c);
    wire::WrLe32(body.data() + kTransPortsAckOff + 4 * c, 104 + 2 * c);
  }
  Msg(2, body.data(), 591);  // one byte short of the last port: refused
  // The ports were cleared at the start, so 0 means the refused table left nothing behind.
  EXPECT_EQ(PcivGetTransPorts(3).ackPort, 0u);
  Msg(2, body.data(), 592);
  for (uint32_t c = 0; c < kTransChanCnt; ++c) {
    EXPECT_EQ(PcivGetTransPorts(c).noticePort, 103 + 2 * c);
    EXPECT_EQ(PcivGetTransPorts(c).ackPort, 104 + 2 * c);
    PcivCloseMsgPort(0, static_cast<int32_t>(103 + 2 * c));
    PcivCloseMsgPort(0, static_cast<int32_t>(104 + 2 * c));
  }
  // One for the refused table and one for the accepted one.
  EXPECT_EQ(Acks(), 2u);
}

TEST_F(MsgLoopTest, TransferSetUpAndUnknownTypes) {
  PcivTransSetup s{2, 9, 0, 10240, 0x1000000, 107, 108};
  // The fixture does not replace the sender hook, so this goes through the real
  // PCIV_Trans_InitSender.
  Msg(5, &s, sizeof(s), 0);
  EXPECT_EQ(st_.senderSetUp[2], 1u);
  EXPECT_EQ(Acks(), 0u);
  // Channels run from 0 to 3, so 4 is the first number refused.
  s.sendType = 4;
  Msg(5, &s, sizeof(s), 1);  // refused, acknowledged as asked
  EXPECT_EQ(Acks(), 1u);
  // 20 bytes are less than the structure, so the message is refused before sendType is read.
  Msg(5, &s, 20, 1);  // short body
  EXPECT_EQ(Acks(), 2u);
  Msg(7, nullptr, 0, 1);  // not a type of this loop: no acknowledgement
  Msg(0, nullptr, 0, 1);
  Msg(40, nullptr, 0, 1);
  // The count stays at 2 although all three asked for an answer.
  EXPECT_EQ(Acks(), 2u);
  uint32_t std = 5;
  Msg(21, &std, 4, 1);
  EXPECT_EQ(dip_->videoStd, 5u);
  EXPECT_EQ(Acks(), 3u);
}

TEST_F(MsgLoopTest, PtsBaseFollowsTheHostOnlyWhenTheMessageIsFresh) {
  auto send = [&](int ageMs, uint64_t master, uint32_t force) {
    timeval now{};
    plat::WallClockNow(&now);
    // Dates the message ageMs back; working in microseconds and splitting afterwards handles a
    // borrow across the second.
    int64_t us = static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_usec - ageMs * 1000;
    PcivPtsBase b{force, 0, master, static_cast<uint32_t>(us / 1000000), static_cast<uint32_t>(us % 1000000)};
    Msg(17, &b, sizeof(b), 0);
  };
  HI_MPI_SYS_InitPtsBase(100000000);
  HI_U64 local = 0;
  HI_MPI_SYS_GetCurPts(&local);
  // 15 ms is past the 9 ms limit, so the clock must simply have run on.
  send(15, local - 20000, 0);  // too old: left alone
  HI_U64 after = 0;
  HI_MPI_SYS_GetCurPts(&after);
  EXPECT_GE(after, local);
  send(0, local - 20000, 0);  // fresh, far behind: the base goes back by 8 ms at most
  HI_MPI_SYS_GetCurPts(&after);
  EXPECT_LT(after, local);
  // Allows the full step of 8000 and 1000 more as slack: the new time must lie above local - 9000,
  // which the requested 20000 would miss.
  EXPECT_GT(after + 8000, local - 1000);
  send(500, 5000000000ull, 1);  // forced, whatever its age
  HI_MPI_SYS_GetCurPts(&after);
  EXPECT_GE(after, 5000000000ull);
  // Leaves one second for the clock to run on between setting the base and reading it.
  EXPECT_LT(after, 5001000000ull);
}

}  // namespace
