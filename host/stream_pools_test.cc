/*
 * Plays the chip's part against the pool reader, with no chip process running. A fixture test
 * creates a fresh shared memory, has AllocDspInitPara fill the descriptors of chip 1, writes
 * positions, counts and bytes straight into descriptors and rings, and then calls ReadStreamPools.
 * It compares the returned entries, the files in the temporary folder, the log and the error list.
 * The RingSpan test needs none of this and works on an eight-byte array.
 */
#include "host/stream_pools.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "core/dsp_init_para.h"
#include "host/dsp_prefill.h"
#include "platform/physmem.h"

namespace {

// A file that cannot be opened gives an empty string, so a missing output shows as a failed
// comparison.
std::string Slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The shared memory's file, the log and the pool files all live in one temporary folder, so
// removing that folder clears everything a test made.
class StreamPoolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/dsppoolsXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    setenv("DSPMEDIA_RUN", dir_.c_str(), 1);
    // Three channels, the most used here, take 3 * (4 + 4 + 1) = 27 MiB of rings, besides the zero
    // channel's rings and the DspInitPara itself.
    ASSERT_TRUE(plat::PhysCreate(dir_ + "/phys", 64u << 20));
    ASSERT_TRUE(log_.Open(dir_ + "/hostemu.log", false));
    ctx_ = HostCtx{nullptr, &log_, &stats_, dir_};
  }
  void TearDown() override {
    plat::PhysDetach();
    std::string cmd = "rm -rf " + dir_;
    ASSERT_EQ(std::system(cmd.c_str()), 0);
  }
  // Chip 1 as the first chip with `chans` local channels; its DspInitPara mapped.
  DspInitPara* FirstChip(uint32_t chans, uint32_t dspIdx = 0) {
    ChipProfile p;
    p.words = {{"dspIdx", dspIdx}, {"encChanCnt", chans}};
    uint32_t phys = 0;
    std::string err;
    if (AllocDspInitPara(1, p, &phys, &err) != 0) {
      ADD_FAILURE() << err;
      return nullptr;
    }
    auto* d = static_cast<DspInitPara*>(plat::PhysToVirt(phys, sizeof(DspInitPara)));
    // ReadStreamPools goes by the dspIdx in the DspInitPara, not by the profile, so the value has
    // to stand in both.
    d->dspIdx = dspIdx;  // as the chip's unpacking leaves them
    d->encChanCnt = chans;
    return d;
  }
  uint8_t* Ring(uint32_t base, uint32_t size) { return static_cast<uint8_t*>(plat::PhysToVirt(base, size)); }
  std::vector<std::string> Errors() {
    std::vector<ChipStats> chips;
    std::vector<std::string> run;
    stats_.Snapshot(&chips, &run);
    // Index 0 is the entry of chip 1: the snapshot is a list and is not indexed by chip number.
    return chips[0].errors;
  }

  std::string dir_;
  RunLog log_;
  RunStats stats_{1};
  HostCtx ctx_{};
};

// With size 8, the span from 6 to 2 is 8 - 6 = 2 bytes up to the end and 2 more from the start.
// Equal positions give all 8 bytes and never none, so a caller has to rule out an empty pool
// beforehand.
TEST(RingSpan, CopiesForwardAcrossTheEndAndAWholeLap) {
  const uint8_t ring[8] = {0, 1, 2, 3, 4, 5, 6, 7};
  struct Case {
    uint32_t from, to;
    std::vector<uint8_t> want;
  } cases[] = {
      {2, 5, {2, 3, 4}},
      {6, 2, {6, 7, 0, 1}},
      {3, 3, {3, 4, 5, 6, 7, 0, 1, 2}},  // equal positions: a full lap
      {8, 2, {}},                         // a position outside the ring
      {1, 9, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(RingSpan(ring, 8, c.from, c.to), c.want) << c.from << ".." << c.to;
  EXPECT_TRUE(RingSpan(nullptr, 8, 1, 2).empty());
}

TEST_F(StreamPoolsTest, GivesTheFirstChipsPoolsRingsAndLeavesFurtherChipsAlone) {
  DspInitPara* d = FirstChip(2);
  ASSERT_NE(d, nullptr);
  for (uint32_t k = 0; k < 2; ++k) {
    EXPECT_EQ(d->recPool[k].word[rec_pool::kSize / 4], kRecPoolRingSize);
    EXPECT_NE(Ring(d->recPool[k].word[rec_pool::kBase / 4], kRecPoolRingSize), nullptr);
    EXPECT_EQ(d->netPoolMain[k].size, kNetPoolRingSize);
    EXPECT_EQ(d->netPoolSub[k].size, kSubNetPoolRingSize);
    EXPECT_EQ(d->netPoolMain[k].enabled, 1u);
    EXPECT_NE(d->netPoolMain[k].base, d->netPoolSub[k].base);
  }
  // Channel 2 lies past the encChanCnt of 2, so its descriptor must still be zero.
  EXPECT_EQ(d->recPool[2].word[rec_pool::kBase / 4], 0u);
  for (const NetPoolDesc* z : {&d->zeroNetPoolMain, &d->zeroNetPoolSub}) {
    EXPECT_NE(Ring(z->base, z->size), nullptr);
    EXPECT_EQ(z->enabled, 1u);
  }
  // Nothing written: no file, no entry, no error.
  EXPECT_TRUE(ReadStreamPools(ctx_, 1).empty());
  EXPECT_TRUE(Errors().empty());

  // The second half needs an untouched memory, so that a zero base proves nothing was handed out
  // for dspIdx 1. The old `d` points into the detached mapping and is replaced before its next
  // use.
  plat::PhysDetach();
  ASSERT_TRUE(plat::PhysCreate(dir_ + "/phys", 64u << 20));
  d = FirstChip(2, 1);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->recPool[0].word[rec_pool::kBase / 4], 0u);
  EXPECT_EQ(d->netPoolMain[0].base, 0u);
  EXPECT_TRUE(ReadStreamPools(ctx_, 1).empty());
}

TEST_F(StreamPoolsTest, ReadsAWrappedRecordPoolAndItsIndexOldestFirst) {
  DspInitPara* d = FirstChip(1);
  ASSERT_NE(d, nullptr);
  RecPoolDesc& r = d->recPool[0];
  const uint32_t size = kRecPoolRingSize;
  uint8_t* ring = Ring(r.word[rec_pool::kBase / 4], size);
  // Frames "A" (6 bytes at size - 4, wrapping) and "B" (10 bytes at 2); the reader
  // stands at size - 4.
  std::memset(ring + size - 4, 'A', 4);
  std::memset(ring, 'A', 2);
  std::memset(ring + 2, 'B', 10);
  r.word[rec_pool::kReadPos / 4] = size - 4;
  // The reader has 4 bytes up to the ring's end and 12 from its start, 16 in all, which is the
  // length of the expected file.
  r.word[rec_pool::kWritePos / 4] = 12;
  r.word[rec_pool::kVideoFrames / 4] = 2;
  // The index has wrapped: next entry 1; entry 1 (oldest) is a frame the reader has
  // passed, entry 2 is "A", entry 0 (newest) is "B"; entry 3 is longer than the data.
  auto put = [&](uint32_t n, uint32_t off, uint32_t pts, uint32_t len) {
    // Entry positions are byte offsets while the descriptor is an array of 32-bit words, hence the
    // divisions by 4. Within an entry the offset is at byte 0, the pts at 4 and the length at 24.
    const uint32_t e = rec_pool::kKeyIndex + n * rec_pool::kKeyIndexEntryLen;
    r.word[e / 4] = off;
    r.word[(e + 4) / 4] = pts;
    r.word[(e + 24) / 4] = len;
  };
  // Offset 1000 is 4 + 1000 = 1004 bytes ahead of the reader, beyond the 16 bytes held, so these
  // entries are left out. The loop has to run before the calls below, which overwrite entries 2
  // and 3.
  for (uint32_t n = 1; n < rec_pool::kKeyIndexEntries; ++n) put(n, 1000, 1, 100);  // passed frames
  put(0, 2, 900, 10);
  put(2, size - 4, 800, 6);
  // This entry starts inside the data, at 4 + 8 = 12 of 16, but 12 + 20 = 32 runs past the write
  // position. It must give a log line and no key.
  put(3, 8, 850, 20);
  // The walk starts here and ends at entry 0, which puts "A" before "B" although "B" has the lower
  // index.
  r.word[rec_pool::kNextIndex / 4] = 1;
  const std::vector<StreamFileEntry> es = ReadStreamPools(ctx_, 1);
  ASSERT_EQ(es.size(), 1u);
  EXPECT_EQ(es[0].name, "chan0_rec");
  EXPECT_EQ(es[0].frames, 2u);
  EXPECT_EQ(es[0].keyFrames, 2u);
  EXPECT_EQ(Slurp(es[0].file), "AAAAAABBBBBBBBBB");
  // Offsets count from the start of the file, not of the ring: "A" at size - 4 becomes 0 and "B"
  // at 2 becomes 4 + 2 = 6.
  EXPECT_EQ(Slurp(dir_ + "/chip1/pools/chan0_rec.keys"), "0 6 800\n6 10 900\n");
  EXPECT_NE(Slurp(dir_ + "/hostemu.log").find("key index entry 3 (offset 8, length 20) outside the data"),
            std::string::npos);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(StreamPoolsTest, RefusesUnusableDescriptorsWithALogLine) {
  DspInitPara* d = FirstChip(3);
  ASSERT_NE(d, nullptr);
  d->recPool[0].word[rec_pool::kWritePos / 4] = kRecPoolRingSize;  // at the end: not a position
  d->recPool[1].word[rec_pool::kNextIndex / 4] = 200;
  // The positions are good and span 10 bytes, which leaves the next index as the only ground for
  // refusal.
  d->recPool[1].word[rec_pool::kWritePos / 4] = 10;
  d->recPool[2].word[rec_pool::kSize / 4] = 0xF0000000u;  // beyond the shared memory
  // Position 10 is below the claimed size, so only a check of the size against the shared memory
  // can refuse this pool.
  d->recPool[2].word[rec_pool::kWritePos / 4] = 10;
  d->netPoolMain[0].byteCount = 10;
  d->netPoolMain[0].writePos = kNetPoolRingSize + 1;
  EXPECT_TRUE(ReadStreamPools(ctx_, 1).empty());
  // The net pool's line stands between record pools 0 and 1 because the pools are read channel by
  // channel. One refusal does not stop the others.
  EXPECT_EQ(Errors(), (std::vector<std::string>{"record pool 0 not usable", "net pool net 0 not usable",
                                                "record pool 1 not usable", "record pool 2 not usable"}));
  const std::string log = Slurp(dir_ + "/hostemu.log");
  EXPECT_NE(log.find("record pool 1: base"), std::string::npos);
  EXPECT_NE(log.find("next index 200 not usable, pool skipped"), std::string::npos);
}

TEST_F(StreamPoolsTest, ALappedNetPoolIsWrittenOldestBytesFirst) {
  DspInitPara* d = FirstChip(1);
  ASSERT_NE(d, nullptr);
  NetPoolDesc& n = d->netPoolSub[0];
  uint8_t* ring = Ring(n.base, n.size);
  std::memset(ring, 'n', 3);                // newest bytes, before the write position
  std::memset(ring + 3, 'o', n.size - 3);   // older bytes
  n.writePos = 3;
  // The count is of all bytes ever written, so 3 more than the size means the first 3 were
  // overwritten. The write position is that count modulo the size, and the oldest byte left stands
  // there.
  n.byteCount = n.size + 3;
  n.frameCount = 7;
  std::memcpy(d->streamBlock + stream_block::kSubPacketType, "\x02\0\0\0", 4);  // TS
  const std::vector<StreamFileEntry> es = ReadStreamPools(ctx_, 1);
  ASSERT_EQ(es.size(), 1u);
  EXPECT_EQ(es[0].name, "chan0_subnet");
  EXPECT_EQ(es[0].format, "ts");
  EXPECT_EQ(es[0].record, 32u);
  EXPECT_EQ(es[0].frames, 7u);
  const std::string got = Slurp(dir_ + "/chip1/pools/chan0_subnet.ts");
  ASSERT_EQ(got.size(), n.size);
  // The file has to be the ring turned by 3: the last older byte, then the three newest.
  EXPECT_EQ(got.substr(got.size() - 4), "onnn");
  EXPECT_NE(Slurp(dir_ + "/hostemu.log").find("was lapped"), std::string::npos);
}

}  // namespace
