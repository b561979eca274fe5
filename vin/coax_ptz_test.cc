// Coax PTZ against the simulated board and a link broker playing the host: command
// 236 and its request bytes, the reply readers under the channel's coax lock with
// their checksum check, and the forwarding as message 24 or into the data sink.
#include "vin/coax_ptz.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/cascade_master.h"
#include "core/data_block.h"
#include "core/host_cmd.h"
#include "core/pciv_msg.h"
#include "platform/board_profile.h"
#include "platform/dev.h"
#include "platform/link_broker.h"
#include "vin/vi_chip_dev.h"
#include "vin/vi_status.h"
#include "vin/vin_cmds.h"
#include "vin/vin_start.h"
#include "vin/vin_test_calls.h"
#include "vin/vin_test_fixture.h"

namespace {

constexpr uint32_t kChan = 1;  // HD chip 0 input 1
constexpr const char* kHd = "/dev/tp2802dev";
constexpr const char* kSetPtz = "0x40137415";
constexpr const char* kReadReply = "0x4013741d";

std::string Hex(const uint8_t* b, size_t n) {
  std::string s;
  char t[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(t, sizeof(t), "%02x", b[i]);
    s += t;
  }
  return s;
}

struct SinkBlock {
  DataBlockHeader head;
  std::vector<uint8_t> data;
};
std::vector<SinkBlock> g_Sink;
int32_t Sink(const void* h, const void* d, uint32_t len) {
  SinkBlock b{};
  std::memcpy(&b.head, h, sizeof(b.head));
  b.data.assign(static_cast<const uint8_t*>(d), static_cast<const uint8_t*>(d) + len);
  g_Sink.push_back(b);
  return 0;
}

class CoaxPtzTest : public VinFixture {
 protected:
  void SetUp() override {
    VinFixture::SetUp();
    ASSERT_TRUE(broker_.Start(run_ + "/link.sock"));
    // The host (chip 0) and this chip (1) on the report port.
    setenv("DSPMEDIA_CHIP", "0", 1);
    ASSERT_EQ(PcivConnectMsgPort(1, PCIV_MSGPORT_REPORT), 0);
    setenv("DSPMEDIA_CHIP", "1", 1);
    ASSERT_EQ(PcivConnectMsgPort(0, PCIV_MSGPORT_REPORT), 0);
    g_AdChip = {};
    ResetCoaxPtzState();
    std::memset(TviChipStat, 0, sizeof(TviChipStat));
    g_Sink.clear();
  }
  void TearDown() override {
    if (g_AdChip.hdFd > 0) DevClose(g_AdChip.hdFd);
    g_AdChip = {};
    g_HostDataCallback = nullptr;
    PcivCloseMsgPort(0, PCIV_MSGPORT_REPORT);
    PcivCloseMsgPort(1, PCIV_MSGPORT_REPORT);
    broker_.Stop();
    VinFixture::TearDown();
  }
  // An HD-TVI board with a coax camera on channel 1, which has a signal.
  void Start(uint32_t viType, uint32_t dspIdx = 1) {
    Board(viType, 4, dspIdx);
    dip_->boardType = 27;
    std::string err;
    plat::SetBoard(plat::ParseBoardProfileSim("cam 1 vi=4 chip=0 chn=1 family=TVI vs=6 coax=1\n", &err));
    ASSERT_EQ(err, "");
    g_AdChip.hdFd = DevOpen(kHd, 2);
    ASSERT_GT(g_AdChip.hdFd, 0);
    for (uint32_t c = 0; c < 4; ++c) {
      ViParam& p = viParam[c];
      p.ownerChip = dspIdx;
      p.hdAdChip = 0;
      p.hdAdChn = c;
      p.bHdMode = 1;
      p.bLossSig = c != kChan;
      p.bClosed = 0;
    }
    plat::BoardDevLogClear();
  }
  void Queue(const char* bytes) {
    std::string err;
    ASSERT_EQ(plat::ApplyBoardEvent(std::string("coax 1 ") + bytes, &err), 0) << err;
  }
  // Upward messages that reached the host, as {type, body hex}.
  std::vector<std::pair<uint32_t, std::string>> Upward() {
    std::vector<std::pair<uint32_t, std::string>> out;
    setenv("DSPMEDIA_CHIP", "0", 1);
    PcivMsg m{};
    for (int idle = 0; idle < 20;) {
      if (PCIV_ReadMsg(1, PCIV_MSGPORT_REPORT, &m) == 0) {
        out.emplace_back(m.head.MsgType, Hex(m.body, m.head.MsgLen));
        idle = 0;
      } else {
        ++idle;
        usleep(2000);
      }
    }
    setenv("DSPMEDIA_CHIP", "1", 1);
    return out;
  }
  plat::LinkBroker broker_;
};

// Body of command 236: request bytes 2 and 4, seven command bytes and their sum, and
// the read-back wish.
std::vector<uint8_t> PtzBody(uint8_t read) {
  std::vector<uint8_t> b(20, 0);
  const uint8_t cmd[8] = {0xB5, 0x01, 0x17, 0x00, 0x00, 0x20, 0x00, 0xED};
  b[0] = 0x0A, b[1] = 0x0B;
  std::memcpy(&b[2], cmd, 8);
  b[17] = read;
  return b;
}

// The start request passes the value 0 as its argument, not a record.
TEST_F(CoaxPtzTest, CoaxStartPassesTheValueZero) {
  Start(26, 0);
  EXPECT_EQ(SendCoaxPtzStart(), 0);
  const std::vector<std::string> log = plat::BoardDevLog();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), std::string("ioctl ") + kHd + " 0x4004741a -");
}

TEST_F(CoaxPtzTest, Command236SendsTheFrameAndForwardsTheReplyAsMessage24) {
  const struct {
    const char* what;
    uint32_t viType;
    uint8_t read;
    const char* sent;   // the 19-byte request
    bool readsReply;
  } cases[] = {
      // chip, chn, body[0], 1, body[1], seven bytes and sum, 4 x 0, read flag, frequency
      {"with read-back", 41, 1, "00010a010bb5011700002000ed000000000100", true},
      {"without read-back", 41, 0, "00010a010bb5011700002000ed000000000000", false},
      {"the TVI boards never read back", 47, 1, "00010a010bb5011700002000ed000000000000", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start(c.viType);
    std::vector<uint8_t> body = PtzBody(c.read);
    testing::internal::CaptureStdout();
    const int32_t r = HostSetPtzByCoax(kChan, nullptr, body.data());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(r, 0);
    EXPECT_EQ(BoardRequests(kHd, kSetPtz), std::vector<std::string>({c.sent}));
    EXPECT_EQ(BoardRequests(kHd, kReadReply).size(), c.readsReply ? 1u : 0u);
    const auto up = Upward();
    if (c.readsReply) {
      // The camera echoes the command: channel, then reply bytes 5-12.
      ASSERT_EQ(up.size(), 1u);
      EXPECT_EQ(up[0].first, 24u);
      EXPECT_EQ(up[0].second, "01b5011700002000ed");
    } else {
      EXPECT_TRUE(up.empty());
    }
    DevClose(g_AdChip.hdFd);
    g_AdChip.hdFd = 0;
  }
}

TEST_F(CoaxPtzTest, Command236SendsNothingForAChannelThatCannotTakeIt) {
  const struct {
    const char* what;
    uint32_t owner, hd, loss, closed;
  } cases[] = {
      {"another chip's channel", 2, 1, 0, 0},
      {"an SD channel", 1, 0, 0, 0},
      {"no signal", 1, 1, 1, 0},
      {"closed", 1, 1, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Start(41);
    ViParam& p = viParam[kChan];
    p.ownerChip = c.owner, p.bHdMode = c.hd, p.bLossSig = c.loss, p.bClosed = c.closed;
    std::vector<uint8_t> body = PtzBody(1);
    EXPECT_EQ(HostSetPtzByCoax(kChan, nullptr, body.data()), 0);
    EXPECT_TRUE(plat::BoardDevLog().empty());
    DevClose(g_AdChip.hdFd);
    g_AdChip.hdFd = 0;
  }
  // Out of range or without a body: refused.
  Start(41);
  std::vector<uint8_t> body = PtzBody(1);
  EXPECT_EQ(HostSetPtzByCoax(4, nullptr, body.data()), HOST_CMD_BAD_PARAM);
  EXPECT_EQ(HostSetPtzByCoax(kChan, nullptr, nullptr), HOST_CMD_BAD_PARAM);
  // A driver that refuses the frame: its result, and no read.
  DevClose(g_AdChip.hdFd);
  g_AdChip.hdFd = 0;
  testing::internal::CaptureStdout();
  EXPECT_NE(HostSetPtzByCoax(kChan, nullptr, body.data()), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Func: HostSetPtzByCoax, failed\n");
}

struct ReplyCase {
  const char* what;
  const char* queued;        // reply bytes 5-12 as the camera sends them
  const char* forwarded;     // message 24's body, "" none
  bool dropLine;
};

TEST_F(CoaxPtzTest, ReplyReadersForwardOnlyRepliesWhoseSumMatches) {
  const ReplyCase cases[] = {
      {"valid", "0xB5 0x00 0x00 0x00 0x00 0x00 0x00 0xB5", "01b5000000000000b5", false},
      {"valid with data", "0xB5 0x01 0x02 0x03 0x04 0x05 0x06 0xCA", "01b5010203040506ca", false},
      {"damaged: the sum does not match", "0xB5 0x00 0x00 0x00 0x00 0x00 0x00 0x00", "", true},
      {"not a reply", "0x00 0x00 0x00 0x00 0x00 0x00 0x00 0x00", "", false},
  };
  for (bool poll : {true, false}) {
    for (const ReplyCase& c : cases) {
      SCOPED_TRACE(testing::Message() << (poll ? "PollCoaxPtzReply: " : "GetCoaxPtzReply: ") << c.what);
      Start(41);
      viParam[kChan].bCoaxAble = 1;  // GetCoaxPtzReply reads capable cameras only
      ResetCoaxPtzState(50);         // PollCoaxPtzReply reads once a channel passes 50 rounds
      Queue(c.queued);
      testing::internal::CaptureStdout();
      if (poll) PollCoaxPtzReply();
      else GetCoaxPtzReply();
      const std::string out = testing::internal::GetCapturedStdout();
      // One read, of channel 1 only: chip 0, input 1, read flag.
      EXPECT_EQ(BoardRequests(kHd, kReadReply), std::vector<std::string>({"00010000000000000000000000000000000100"}));
      const auto up = Upward();
      if (*c.forwarded) {
        ASSERT_EQ(up.size(), 1u);
        EXPECT_EQ(up[0].first, 24u);
        EXPECT_EQ(up[0].second, c.forwarded);
      } else {
        EXPECT_TRUE(up.empty());
      }
      EXPECT_EQ(out.find("chan = 1 coax reply dropped, sum 0 of bytes b5,0,0,0,0,0,0 should be 0xb5\n") !=
                    std::string::npos,
                c.dropLine)
          << out;
      DevClose(g_AdChip.hdFd);
      g_AdChip.hdFd = 0;
    }
  }
}

TEST_F(CoaxPtzTest, ReplyReadersSkipChannelsThatCannotAnswer) {
  Start(41);
  // No signal, SD, or (for GetCoaxPtzReply) a camera not known to speak coax.
  for (uint32_t c = 0; c < 4; ++c) viParam[c].bCoaxAble = c != kChan;
  viParam[2].bLossSig = 0;
  viParam[2].bHdMode = 0;
  ResetCoaxPtzState(50);
  testing::internal::CaptureStdout();
  GetCoaxPtzReply();
  EXPECT_TRUE(BoardRequests(kHd, kReadReply).empty());
  // The poll counts only rounds with an HD signal: channel 1 reaches 51, channel 2's
  // count started again.
  PollCoaxPtzReply();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(BoardRequests(kHd, kReadReply), std::vector<std::string>({"00010000000000000000000000000000000100"}));
}

TEST_F(CoaxPtzTest, PollingReadsUnderTheChannelsCoaxLock) {
  Start(41);
  ResetCoaxPtzState(50);
  Queue("0xB5 0x00 0x00 0x00 0x00 0x00 0x00 0xB5");
  std::atomic<bool> done{false};
  viCoaxLock[kChan].lock();  // a command 236 exchange in progress
  std::thread t([&] {
    PollCoaxPtzReply();
    done = true;
  });
  usleep(100000);
  EXPECT_FALSE(done.load());
  EXPECT_TRUE(BoardRequests(kHd, kReadReply).empty());
  viCoaxLock[kChan].unlock();
  t.join();
  EXPECT_EQ(BoardRequests(kHd, kReadReply).size(), 1u);
  EXPECT_EQ(Upward().size(), 1u);
}

TEST_F(CoaxPtzTest, PositionZeroHandsTheReplyToTheDataSink) {
  Start(41, 0);
  g_HostDataCallback = Sink;
  viParam[kChan].bCoaxAble = 1;
  Queue("0xB5 0x01 0x02 0x03 0x04 0x05 0x06 0xCA");
  GetCoaxPtzReply();
  ASSERT_EQ(g_Sink.size(), 1u);
  EXPECT_EQ(g_Sink[0].head.dataType, 63u);
  EXPECT_EQ(g_Sink[0].head.chan, kChan);
  EXPECT_EQ(g_Sink[0].head.dataLen, 9u);
  EXPECT_EQ(Hex(g_Sink[0].data.data(), g_Sink[0].data.size()), "01b5010203040506ca");
  EXPECT_TRUE(Upward().empty());
}

}  // namespace
