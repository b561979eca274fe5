/*
 * Runs the ring arithmetic of both pool kinds on hand-built descriptors with small heap rings,
 * without InitStreamPool, and then the rate and QP helpers from enc_param.h. The record pool is
 * checked for free space first and then for one write that wraps the ring and the key-frame index
 * together. The net pool case makes its writes on one descriptor, so each expected position
 * depends on the writes before it.
 */
#include "venc/stream_pool.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "venc/enc_param.h"

namespace {

RecPoolDesc Pool(uint32_t size, uint32_t write, uint32_t read) {
  RecPoolDesc d{};
  d.word[rec_pool::kSize / 4] = size;
  d.word[rec_pool::kWritePos / 4] = write;
  d.word[rec_pool::kReadPos / 4] = read;
  return d;
}

TEST(StreamPoolTest, RecordPoolRoomKeyIndexAndWrap) {
  // 1,048,576 - 1,000 - 1 = 1,047,575: the free count stays one byte below the real gap.
  RecPoolDesc d = Pool(1048576, 1000, 0);
  EXPECT_EQ(RecPoolFree(&d), 1047575u);
  // The writer keeps a 4,096-byte margin: 1,043,479 fits, 1,043,480 does not.
  EXPECT_GE(RecPoolFree(&d), 1043479u + kRecPoolMargin);
  EXPECT_LT(RecPoolFree(&d), 1043480u + kRecPoolMargin);

  std::vector<uint8_t> ring(64);
  // Only 4 bytes remain before the ring's end, so an 8-byte frame must split into two halves.
  RecPoolDesc p = Pool(64, 60, 0);
  p.word[rec_pool::kNextIndex / 4] = 199;
  const char data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  PoolFrameInfo info{};
  info.bVideo = 1;
  info.pts45k = 4500;
  RecPoolPut(&p, ring.data(), data, 8, 1, info, true);
  EXPECT_EQ(p.word[rec_pool::kWritePos / 4], 4u);  // wrapped
  EXPECT_EQ(std::memcmp(ring.data() + 60, data, 4), 0);
  EXPECT_EQ(std::memcmp(ring.data(), data + 4, 4), 0);
  // Words of the entry: 0 is the frame's start in the ring, still 60 although the write position
  // has wrapped to 4; 1 is pts45k; 6 is the length.
  const uint32_t e = (rec_pool::kKeyIndex + 199 * rec_pool::kKeyIndexEntryLen) / 4;
  EXPECT_EQ(p.word[e], 60u);
  EXPECT_EQ(p.word[e + 1], 4500u);
  EXPECT_EQ(p.word[e + 6], 8u);
  EXPECT_EQ(p.word[rec_pool::kNextIndex / 4], 0u);  // the 201st key frame overwrites entry 0
  EXPECT_EQ(p.word[rec_pool::kLastVideoPts / 4], 4500u);
}

TEST(StreamPoolTest, NetPoolWritesOnlyWhenEnabledAndCountsFrames) {
  std::vector<uint8_t> ring(16);
  NetPoolDesc d{};
  d.size = 16;
  d.writePos = 12;
  const uint8_t data[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  NetPoolWrite(&d, ring.data(), data, 8, true);
  EXPECT_EQ(d.writePos, 12u);  // no reader: nothing written
  EXPECT_EQ(d.frameCount, 1u);
  d.enabled = 1;
  // 12 + 8 = 20 wraps to 4 in the 16-byte ring. The byte count of 8 shows that the earlier,
  // disabled write added nothing.
  NetPoolWrite(&d, ring.data(), data, 8, false);
  EXPECT_EQ(d.writePos, 4u);
  EXPECT_EQ(d.byteCount, 8u);
  NetPoolWrite(&d, ring.data(), data, 16, false);  // not below the ring size
  EXPECT_EQ(d.writePos, 4u);
}

TEST(EncParamTest, CapsRatesAndQp) {
  struct Case {
    uint32_t frameRate;
    bool hd;
    uint32_t cap;
  } cases[] = {{0, false, 0},           {0x00100001, false, 16384}, {0x00020001, false, 196608},
               {0x00030001, false, 0},  {25, false, 6400000},       {25, true, 37500000},
               {0x00040001, true, 2457600}};
  for (const Case& c : cases) EXPECT_EQ(EncBitRateCap(c.frameRate, c.hd, 20), c.cap) << std::hex << c.frameRate;
  // A requested rate of 0, or one above the second argument, yields the second argument.
  EXPECT_EQ(EncTargetFps(0, 25, false, false), 25u);
  EXPECT_EQ(EncTargetFps(30, 25, false, false), 25u);
  EXPECT_EQ(EncTargetFps(50, 50, true, true), 25u);  // HD sub streams at half a high rate
  EncParam p = EncParamTemplate(2);
  EXPECT_EQ(EncKbps(p, 0x00100001), 16u);
  p.streamType = kStreamVideoAudio;
  // The audio share of 65,536 bits comes off first: 2,031,616 / 1,024 = 1,984.
  EXPECT_EQ(EncKbps(p, 25), (2097152u - 65536) / 1024);
  uint32_t maxQp, minQp;
  EncVbrQp(8, &maxQp, &minQp);
  EXPECT_EQ(maxQp, 35u);
  EXPECT_EQ(minQp, 20u);
  EncVbrQp(40, &maxQp, &minQp);
  EXPECT_LE(minQp, maxQp);  // a quality beyond the table keeps a usable range
}

}  // namespace
