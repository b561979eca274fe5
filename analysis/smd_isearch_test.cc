/*
 * Drives ProcessSMDIsearch frame by frame with the chip at position 0 and checks the blocks that
 * reach the data sink. Frame builds a result and a track entry of a chosen length, and Capture
 * stores what the callback receives in g_sent. The gather lives in the fixture, so entries held
 * back by one frame can show up in a later block of the same test. The wall clock is set by hand
 * because finishing a block depends on it.
 */
#include "analysis/smd_isearch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/cascade_master.h"
#include "core/wire/dsp_init_para.h"
#include "core/wire/data_block_header.h"
#include "core/wire/le.h"
#include "platform/clock.h"

namespace {

struct Sent {
  DataBlockHeader head;
  std::vector<uint8_t> block;
};
std::vector<Sent> g_sent;

// Copies header and bytes, since both pointers refer to memory that the sender reuses or drops
// after the call.
int32_t Capture(const void* head, const void* data, uint32_t len) {
  Sent s;
  std::memcpy(&s.head, head, sizeof s.head);
  const auto* p = static_cast<const uint8_t*>(data);
  s.block.assign(p, p + len);
  g_sent.push_back(s);
  return 0;
}

// The chip at cascade position 0 with a data sink installed.
class SmdIsearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(&para_, 0, sizeof para_);
    para_.dspIdx = 0;
    saved_ = g_pDspInitPara;
    g_pDspInitPara = &para_;
    g_HostDataCallback = Capture;
    g_sent.clear();
    // The nonzero filler shows that padding bytes found as zero were really written.
    buf_.assign(kSmdIndexBufSize, 0xEE);
    IvsSearchInit(&g_, buf_.data(), kSmdIndexBufSize);
    plat::SetWallClock(1000000);
  }
  void TearDown() override {
    g_HostDataCallback = nullptr;
    g_pDspInitPara = saved_;
  }
  // One frame; a track block of `len` bytes (0: none) that started at sec.ms.
  void Frame(uint32_t time, int16_t len, uint32_t sec = 999990, uint16_t ms = 0) {
    SmdResult r{};
    // At least 6 bytes, so the length field at offset 4 fits even for a zero or negative length.
    std::vector<uint8_t> entry(len > 6 ? len : 6, 0x5C);
    wire::WrLe16(entry.data() + 4, static_cast<uint16_t>(len));
    r.track_ready = len != 0;
    r.track_start_sec = sec;
    r.track_start_ms = ms;
    ProcessSMDIsearch(3, &g_, &r, entry.data(), time);
  }

  DspInitPara para_;
  DspInitPara* saved_ = nullptr;
  std::vector<uint8_t> buf_;
  IvsSearchGather g_;
};

TEST_F(SmdIsearchTest, EachTrackBlockLeavesAsType77) {
  Frame(40000, 37, 999990, 250);
  ASSERT_EQ(g_sent.size(), 1u);
  const Sent& s = g_sent[0];
  EXPECT_EQ(s.head.magic, kDataBlockMagic);
  EXPECT_EQ(s.head.dataType, 77);
  EXPECT_EQ(s.head.chan, 3);
  EXPECT_EQ(s.head.word8, 40u);  // the frame time in ms
  EXPECT_EQ(s.head.extra1, 1u);
  // 24 bytes of block header and the 37-byte entry make 61, padded to 64; the last three bytes
  // must be zero.
  EXPECT_EQ(s.head.dataLen, 64u);
  ASSERT_EQ(s.block.size(), 64u);
  EXPECT_EQ(std::memcmp(s.block.data(), "VIGH", 4), 0);
  EXPECT_EQ(wire::RdLe32(s.block.data() + 8), 64u);
  const uint32_t sec = wire::RdLe32(s.block.data() + 12);
  const uint32_t ms = wire::RdLe16(s.block.data() + 16);
  EXPECT_GE(sec, 1000000u);
  // The span runs from the track's start to the block's end in milliseconds: from 999990.250 to
  // 1000000.000 it would be 9,750.
  EXPECT_EQ(s.head.extra2, (sec - 999990) * 1000 + ms - 250);
  EXPECT_EQ(wire::RdLe32(s.block.data() + 20), s.head.extra2);
  EXPECT_EQ(s.head.time.zero, ms);
  EXPECT_EQ(std::vector<uint8_t>(s.block.begin() + 61, s.block.end()), (std::vector<uint8_t>{0, 0, 0}));

  // Frames without a track block send nothing; the next block holds the next entry only.
  Frame(80000, 0);
  Frame(120000, 20);
  ASSERT_EQ(g_sent.size(), 2u);
  EXPECT_EQ(g_sent[1].head.dataLen, 44u);
}

TEST_F(SmdIsearchTest, BadEntriesAndMissingPointer) {
  // Lengths 800 and -3 are refused, yet the tick still runs and moves timep to 80000. The longest
  // accepted entry, 799, gives 24 + 799 = 823, padded to 824.
  Frame(40000, 800);
  Frame(80000, -3);
  EXPECT_TRUE(g_sent.empty());
  EXPECT_EQ(g_.timep, 80000u);
  SmdResult r{};
  r.track_ready = 1;
  ProcessSMDIsearch(3, &g_, &r, nullptr, 120000);
  EXPECT_TRUE(g_sent.empty());
  EXPECT_EQ(g_.timep, 80000u) << "a missing entry ends the call";
  Frame(160000, 799);
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].head.dataLen, 824u);
}

TEST_F(SmdIsearchTest, ClockBehindHoldsTheEntriesBack) {
  Frame(40000, 16, 2000000, 0);  // an entry from after the chip's clock
  EXPECT_TRUE(g_sent.empty());
  Frame(80000, 16, 2000000, 0);
  EXPECT_TRUE(g_sent.empty());
  // Once the clock has passed the entries' start, a frame without an entry of its own releases
  // both held ones, 16 bytes each.
  plat::SetWallClock(2000001);
  Frame(120000, 0);
  ASSERT_EQ(g_sent.size(), 1u);
  EXPECT_EQ(g_sent[0].head.dataLen, 24u + 32u);
}

TEST_F(SmdIsearchTest, TimestampsPastTwoToThe31) {
  // The first block of a run whose timestamps already passed 2^31 is not held back.
  Frame(0x80000000u + 40000, 16);
  ASSERT_EQ(g_sent.size(), 1u);
  Frame(0x80000000u + 40500, 16);  // 500 us later: within the interval
  EXPECT_EQ(g_sent.size(), 1u);
  // Well past the interval now, so the entry held since the previous frame leaves together with
  // this one.
  Frame(0x80000000u + 80000, 16);
  EXPECT_EQ(g_sent.size(), 2u);
  EXPECT_EQ(g_sent[1].head.dataLen, 24u + 32u);
}

TEST_F(SmdIsearchTest, NoSinkDropsQuietly) {
  g_HostDataCallback = nullptr;
  Frame(40000, 16);
  EXPECT_TRUE(g_sent.empty());
  EXPECT_EQ(g_.usedLength, 0u) << "the block counts as sent";
}

}  // namespace
