/*
 * Drives the host command dispatcher against a copy of the command table in which one recording
 * handler stands in for the real ones, so a test sees whether a command got through, with which
 * channel and under which lock. The fixture fills that copy and sets known channel counts before
 * each test; a test then sends a command through the helper, which returns the result and the text
 * printed to stdout. The handler reports through file-level state that is reset per test, and its
 * result can be preset to play a failure. The plain tests at the end use the real table and the
 * channel mask count, and put back the globals they change.
 */
#include "core/dispatcher.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <future>
#include <string>

#include "core/dsp_chan_counts.h"
#include "core/host_cmd.h"
#include "core/wire/dsp_init_para.h"

namespace {

// What the last handler call left behind. calls stays 0 when the dispatcher refuses a command,
// which is how the tests tell a refusal from a handler that ran and failed.
struct Seen {
  int calls = 0;
  uint32_t chan = 0;
  bool cfgHeld = false;
};
Seen g_seen;
// Returned by the recorder for every command; a test sets it to an error code to play a failing
// handler.
int32_t g_result = HOST_CMD_OK;

// Fits the HostCmdHandler shape, so it can sit in any table entry. It leaves the parameter and the
// body untouched and passes g_result back as its own result.
int32_t Recorder(uint32_t chan, uint32_t*, uint8_t*) {
  ++g_seen.calls;
  g_seen.chan = chan;
  // The channel-configuration mutex is held by this thread when try_lock fails.
  g_seen.cfgHeld = !ChanCfgMutex().try_lock();
  // A successful try_lock means the probe itself took the mutex, so it has to give it back or the
  // next command would find it held.
  if (!g_seen.cfgHeld) ChanCfgMutex().unlock();
  return g_result;
}

// The real table's flags and sizes with every handler replaced by the recorder.
class DispatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Flags and sizes come from the real table, so the channel checks under test are those of the
    // real commands; entry i belongs to code 100 + i.
    for (uint32_t i = 0; i < kHostCmdCount; ++i) table_[i] = {HostCmdTable[i].flags, HostCmdTable[i].sizes, Recorder};
    g_seen = {};
    g_result = HOST_CMD_OK;
    // The counts are a process-wide global; they are kept here so that TearDown can hand them back
    // to tests outside this fixture.
    saved_ = g_DspChanCnt;
    // In member order: input, decoder, camera and display channels. The four values differ, so a
    // check made against the wrong count shows up in the channel cases.
    g_DspChanCnt = {4, 16, 8, 2};
  }
  void TearDown() override { g_DspChanCnt = saved_; }

  // Sends one command through the copied table and returns the dispatcher's result. Stdout is
  // captured around the call alone, and the text goes to out when the caller wants it; otherwise
  // it is dropped.
  int32_t Run(uint32_t code, uint32_t chan, std::string* out = nullptr) {
    uint32_t param = 0;
    testing::internal::CaptureStdout();
    int32_t r = DispatchHostCmd(table_.data(), code, chan, &param, body_);
    std::string text = testing::internal::GetCapturedStdout();
    if (out) *out = text;
    return r;
  }

  std::array<HostCmdEntry, kHostCmdCount> table_{};
  uint8_t body_[64] = {};
  DspChanCounts saved_{};
};

TEST_F(DispatcherTest, CodesOutsideTheTableAreRefused) {
  std::string out;
  // 99 and 261 are the neighbours of the valid range 100 to 260. Taken as unsigned table indexes,
  // 99 - 100 and 0 - 100 wrap to huge values, so low codes need refusing just as much as high
  // ones.
  for (uint32_t code : {99u, 261u, 0u, 0xFFFFFFFFu}) {
    EXPECT_EQ(Run(code, 0, &out), HOST_CMD_BAD_CODE) << code;
    EXPECT_EQ(out, "HOST CMD FUNC err1\n");
  }
  EXPECT_EQ(g_seen.calls, 0);
  // The last valid code, index 160 of the 161 entries, shows that the upper bound is inclusive.
  EXPECT_EQ(Run(260, 0), HOST_CMD_OK);  // display type, display 0 of 2
  EXPECT_EQ(g_seen.calls, 1);
}

TEST_F(DispatcherTest, TypeNoneHandlersAlwaysGetChannelZero) {
  // Command 101 has channel type none, so 17 is not checked against any count; the handler sees 0
  // in its place and runs without the configuration mutex.
  EXPECT_EQ(Run(101, 17), HOST_CMD_OK);
  EXPECT_EQ(g_seen.calls, 1);
  EXPECT_EQ(g_seen.chan, 0u);
  EXPECT_FALSE(g_seen.cfgHeld);
}

// One row of the channel check: a command, the channel sent with it, and whether the handler
// should run.
struct ChanCase {
  uint32_t code;
  uint32_t chan;
  bool accepted;
};

// Counts: 4 input channels, 16 decoder channels, 8 cameras, 2 displays.
TEST_F(DispatcherTest, ChannelsAreCheckedByTheEntrysChannelType) {
  // The decoder rows follow from 8 cameras: two indexes per camera give 32 to 32 + 2 x 8 - 1 = 47,
  // then 48 and 49 are the zero-channel and reverse indexes, which are refused, and 2 x 8 + 34 =
  // 50 is the further camera input. Channel 40 passes with command 122 but not with 125, so it is
  // the command that lifts the limit there, not the channel.
  const ChanCase cases[] = {
      // input channels: below encChanCnt, the zero channel, or the logo commands
      {102, 0, true}, {102, 3, true}, {102, 4, false}, {102, 64, true}, {102, 65, false}, {102, 31, false},
      {122, 40, true}, {121, 200, true}, {124, 63, true}, {125, 40, false},
      // decoder channels: 0-15, cameras 32-47, the further camera input 50, or code 225
      {147, 0, true}, {147, 15, true}, {147, 16, false}, {147, 31, false}, {147, 32, true}, {147, 47, true},
      {147, 48, false}, {147, 49, false}, {147, 50, true}, {147, 51, false}, {225, 1000, true},
      // displays: below dispChanCnt
      {109, 0, true}, {109, 1, true}, {109, 2, false}, {260, 8, false},
  };
  for (const ChanCase& c : cases) {
    // Cleared for each row, because the checks below expect exactly one call or none for this row
    // alone.
    g_seen = {};
    std::string out;
    int32_t r = Run(c.code, c.chan, &out);
    SCOPED_TRACE(testing::Message() << "code " << c.code << " chan " << c.chan);
    if (c.accepted) {
      EXPECT_EQ(r, HOST_CMD_OK);
      EXPECT_EQ(g_seen.calls, 1);
      EXPECT_EQ(g_seen.chan, c.chan);
      EXPECT_EQ(out, "");
    } else {
      EXPECT_EQ(r, HOST_CMD_BAD_CHAN);
      EXPECT_EQ(g_seen.calls, 0);
      // The type printed in the message is read from the entry itself, at index code - 100, so the
      // expected text follows the table if a command changes type.
      uint32_t type = HostCmdChanType(table_[c.code - 100]);
      // The line names encChanCnt whatever the channel type, so a refused decoder or display
      // command prints the input count of 4 too.
      EXPECT_EQ(out, "HOST CMD FUNC err2,chan=" + std::to_string(c.chan) + ",type=" + std::to_string(type) +
                         ",encChanCnt=4,cmd=" + std::to_string(c.code) + "\n");
    }
  }
}

TEST_F(DispatcherTest, DecoderChannelsStopBelow32WhateverDecChanCnt) {
  g_DspChanCnt.decChanCnt = 40;  // more than the decode records hold
  // With no cameras the range that starts at 32 is empty, so 32 can only pass if the decoder count
  // of 40 is taken at face value. The further camera input then lies at 2 x 0 + 34 = 34.
  g_DspChanCnt.IpcChanCnt = 0;
  EXPECT_EQ(Run(148, 31), HOST_CMD_OK);
  EXPECT_EQ(Run(148, 32), HOST_CMD_BAD_CHAN);
  EXPECT_EQ(Run(148, 34), HOST_CMD_OK);  // the further camera input of 0 cameras
}

TEST_F(DispatcherTest, InputChannelHandlersRunUnderTheChannelConfigurationLock) {
  // Channel 2 is below the input count of 4, so it is a local input and its handler runs with the
  // mutex held.
  Run(133, 2);
  EXPECT_TRUE(g_seen.cfgHeld);
  Run(133, 64);  // the zero channel is not a local input
  EXPECT_FALSE(g_seen.cfgHeld);
  // Channel 40 is let through for this command, yet it is no local input, so being accepted does
  // not by itself mean that the lock is taken.
  Run(122, 40);
  EXPECT_FALSE(g_seen.cfgHeld);
  // Channel 2 would be a local input by number; the entry's decoder type is what keeps the mutex
  // out of it.
  Run(147, 2);  // decoder type never takes it
  EXPECT_FALSE(g_seen.cfgHeld);
  // Released afterwards.
  ASSERT_TRUE(ChanCfgMutex().try_lock());
  ChanCfgMutex().unlock();
}

TEST_F(DispatcherTest, HandlerFailureIsLoggedOnceAndReturned) {
  g_result = HOST_CMD_BAD_PARAM;
  std::string out;
  EXPECT_EQ(Run(130, 3, &out), HOST_CMD_BAD_PARAM);
  // The log gives the table index, not the code: 130 - 100 = 30. The result is printed in
  // hexadecimal.
  EXPECT_EQ(out, "func SendCmdToDsp chan 3 cmdIdx 30 error 0x200d\n");
  g_result = -1;
  EXPECT_EQ(Run(117, 9, &out), -1);
  // Command 117 has channel type none, so the log shows channel 0, not the 9 that was sent. A
  // result of -1 is printed as its unsigned bit pattern.
  EXPECT_EQ(out, "func SendCmdToDsp chan 0 cmdIdx 17 error 0xffffffff\n");
}

TEST_F(DispatcherTest, RefusalsReleaseTheDispatcherMutex) {
  // One refusal by channel and one by code, since each leaves the dispatcher early by its own
  // check.
  EXPECT_EQ(Run(102, 9), HOST_CMD_BAD_CHAN);
  EXPECT_EQ(Run(300, 0), HOST_CMD_BAD_CODE);
  // Another thread gets through: nothing was left locked.
  auto f = std::async(std::launch::async, [this] {
    uint32_t param = 0;
    return DispatchHostCmd(table_.data(), 102, 1, &param, body_);
  });
  // The wait is bounded, so a mutex left locked is reported as a failed check after five seconds.
  ASSERT_EQ(f.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  EXPECT_EQ(f.get(), HOST_CMD_OK);
}

TEST(HostCmdTableTest, EveryCommandHasAHandler) {
  // The array length is fixed by kHostCmdCount, so an initialiser with too few rows still compiles
  // and leaves null handlers at the end; this loop catches that and prints the code.
  for (uint32_t i = 0; i < kHostCmdCount; ++i) EXPECT_NE(HostCmdTable[i].handler, nullptr) << "code " << 100 + i;
}

TEST(HostCmdTableTest, RealTableRunsTheNopsAndRefusesUnknownCodes) {
  DspChanCounts saved = g_DspChanCnt;
  g_DspChanCnt = {1, 0, 0, 1};
  uint32_t param = 0;
  // 256 bytes is the request size the table gives for command 100, and a handler may count on a
  // body of at least that size.
  uint8_t body[256] = {};
  // Channel 5 is beyond the single input channel set above, but command 100 has channel type none,
  // so it is accepted.
  EXPECT_EQ(SendCmdToDsp(100, 5, &param, body), HOST_CMD_OK);
  EXPECT_EQ(SendCmdToDsp(99, 0, &param, body), HOST_CMD_BAD_CODE);
  g_DspChanCnt = saved;
}

TEST(GetChanMaskCountTest, CountsOnlyTheFirstEncChanCntBits) {
  DspChanCounts saved = g_DspChanCnt;
  DspInitPara* savedDip = g_pDspInitPara;
  // Static storage starts zeroed, so the mask word set below is the only one that is not 0.
  static DspInitPara dip;
  g_pDspInitPara = &dip;
  // Bits 0 to 3 and 28 to 31 are set. With 4 channels only the low four count; with 32 all eight
  // do, and 32 is the edge where a plain 1u << n is no longer defined for a 32-bit word.
  dip.reserved[reserved_word::kChanMask] = 0xF000000F;
  g_DspChanCnt.encChanCnt = 4;
  EXPECT_EQ(GetChanMaskCount(), 4u);
  g_DspChanCnt.encChanCnt = 32;
  EXPECT_EQ(GetChanMaskCount(), 8u);
  g_DspChanCnt.encChanCnt = 0;
  EXPECT_EQ(GetChanMaskCount(), 0u);
  g_pDspInitPara = savedDip;
  g_DspChanCnt = saved;
}

}  // namespace
