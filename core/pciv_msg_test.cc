/*
 * Exercises the message port layer with both ends of a link in one process. A port is named by its
 * peer, so what goes out through the port towards chip 0 is read from the port towards chip 1. The
 * tests cover range checks, double connects, message lengths, and the request-and-reply call with
 * its time-out and its immediate refusals.
 */
#include "core/pciv_msg.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/link_test_fixture.h"

namespace {

// Chip 1 talks to the host (chip 0) on port 100; both ends live in this process.
class PcivMsgTest : public LinkFixture {
 protected:
  // Each end is connected under its own chip identity; the process is left as chip 1, and tests
  // that send as the host switch back first.
  void SetUp() override {
    LinkFixture::SetUp();
    AsChip(0);
    ASSERT_EQ(PcivConnectMsgPort(1, 100), 0);
    AsChip(1);
    ASSERT_EQ(PcivConnectMsgPort(0, 100), 0);
  }
  void TearDown() override {
    PcivCloseMsgPort(1, 100);
    PcivCloseMsgPort(0, 100);
    LinkFixture::TearDown();
  }
  // Polls for about one second, 1000 tries 1 ms apart. An error ends the wait at once, since only
  // kPcivReadNothing is worth another try.
  static int32_t ReadWait(int32_t target, PcivMsg* m) {
    for (int i = 0; i < 1000; ++i) {
      int32_t r = PCIV_ReadMsg(target, 100, m);
      if (r != kPcivReadNothing) return r;
      usleep(1000);
    }
    return kPcivReadNothing;
  }
};

// Targets end at 31 and ports run from 100 to 227, so 32, 99 and 228 each sit just outside a
// limit.
TEST_F(PcivMsgTest, RangeChecksRefuseEveryOperation) {
  PcivMsg m{};
  struct {
    int32_t target, port;
  } bad[] = {{32, 100}, {0, 228}, {0, 99}, {-1, 100}, {0, -5}};
  for (auto b : bad) {
    EXPECT_EQ(PcivConnectMsgPort(b.target, b.port), -1);
    EXPECT_EQ(PcivCloseMsgPort(b.target, b.port), -1);
    EXPECT_EQ(PCIV_ReadMsg(b.target, b.port, &m), -1);
    EXPECT_EQ(PCIV_SendMsg(b.target, b.port, &m), -1);
  }
  EXPECT_EQ(PCIV_ReadMsg(5, 101, &m), -1);  // never opened
  EXPECT_EQ(PCIV_SendMsg(5, 101, &m), -1);
}

TEST_F(PcivMsgTest, ConnectingAnOpenPortFailsAndKeepsTheFirst) {
  EXPECT_EQ(PcivConnectMsgPort(0, 100), -1);
  PcivMsg m{};
  // The refused second connect must not disturb the open port, so a message still has to get
  // through.
  m.head = {0, 19, 0, 0};
  EXPECT_EQ(PCIV_SendMsg(0, 100, &m), 0);
  EXPECT_EQ(ReadWait(1, &m), 0);
}

TEST_F(PcivMsgTest, ReadsReportNothingThenTheMessageWithItsLength) {
  PcivMsg m{};
  EXPECT_EQ(PCIV_ReadMsg(1, 100, &m), kPcivReadNothing);
  m.head = {0, 21, 0, 0};
  ASSERT_EQ(PCIV_SendMsg(0, 100, &m), 0);
  m.head = {0, 21, 4064, 0};
  ASSERT_EQ(PCIV_SendMsg(0, 100, &m), 0);
  // The longest body accepted is 4064 bytes; one more is refused, so just the two earlier messages
  // arrive, in the order sent.
  m.head.MsgLen = 4065;
  EXPECT_EQ(PCIV_SendMsg(0, 100, &m), -1);
  ASSERT_EQ(ReadWait(1, &m), 0);
  EXPECT_EQ(m.head.MsgLen, 0u);
  ASSERT_EQ(ReadWait(1, &m), 0);
  EXPECT_EQ(m.head.MsgLen, 4064u);
  // Sent with Target 0 but read back as 1, the peer of the port it was read from.
  EXPECT_EQ(m.head.Target, 1u);
}

TEST_F(PcivMsgTest, SendMsgToSlaveWaitsForTheReplyInItsOwnBuffer) {
  // The host asks; the chip has answered before the host reads.
  PcivMsg req{}, reply{};
  req.head = {1, 1, 12, 0};
  uint32_t words[3] = {150, 7, 9};
  std::memcpy(req.body, words, sizeof(words));
  PcivMsg ack{};
  ack.head = {0, 19, 0, 0};
  // Queued before the request goes out, so the call finds its reply without a second thread.
  ASSERT_EQ(PCIV_SendMsg(0, 100, &ack), 0);
  AsChip(0);
  ASSERT_EQ(SendMsgToSlave(&req, 100, 1, 2000, &reply), 0);
  EXPECT_EQ(reply.head.MsgType, 19u);
  EXPECT_EQ(req.head.MsgType, 1u);  // the request is left as it was
  EXPECT_EQ(req.head.RetVal, 1u);
  PcivMsg got{};
  // The request reaches the other end with RetVal 1, the wait value stamped on it.
  ASSERT_EQ(ReadWait(0, &got), 0);
  EXPECT_EQ(got.head.MsgType, 1u);
  EXPECT_EQ(got.head.RetVal, 1u);
}

TEST_F(PcivMsgTest, SendMsgToSlaveReportsATimeOutAndWaitZeroReadsNothing) {
  PcivMsg req{};
  req.head = {1, 19, 0, 0};
  EXPECT_EQ(SendMsgToSlave(&req, 100, 0, 2000), 0);
  EXPECT_EQ(req.head.RetVal, 0u);
  EXPECT_EQ(SendMsgToSlave(&req, 100, 1, 0), -1);  // nobody answers
  PcivMsg got{};
  // Both requests arrive: the time-out concerned the missing reply, not the sending.
  ASSERT_EQ(ReadWait(0, &got), 0);
  ASSERT_EQ(ReadWait(0, &got), 0);
}

TEST_F(PcivMsgTest, SendMsgToSlaveGivesUpAtOnceOnAMessageThatCanNeverBeSent) {
  // A port that is not open, a target out of range and a body too long: one line
  // each and a prompt return, with the mutex free for the next exchange.
  struct Case {
    uint32_t target;
    int32_t port;
    uint32_t len;
    const char* text;
  } cases[] = {{1, 101, 0, "you should open msg port before send message"},
               {40, 100, 0, "invalid pci msg port(40,100)!"},
               {1, 100, 4065, "PCIV_SendMsg write_len err:4065"}};
  AsChip(0);
  for (const Case& c : cases) {
    PcivMsg req{};
    req.head = {c.target, 1, c.len, 0};
    testing::internal::CaptureStdout();
    EXPECT_EQ(SendMsgToSlave(&req, c.port, 1, 2000), -1) << c.text;
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find(c.text), std::string::npos) << out;
    EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 1) << out;
  }
  // A sendable message still goes through after the three refusals.
  PcivMsg req{};
  req.head = {1, 19, 0, 0};
  EXPECT_EQ(SendMsgToSlave(&req, 100, 0, 0), 0);
}

}  // namespace
