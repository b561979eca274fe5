/*
 * Checks the AES span and selection rules, the watermark frame and its enciphered block, and the
 * private frame header with its millisecond counter. XorCipher takes the place of AES and counts
 * its work in a Rec passed as ctx, so tests can see whether the cipher ran and on how many bytes.
 * Over zeroed input it leaves the key itself, which shows exactly where a span begins and ends.
 */
#include "venc/pack/stream_aes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "venc/pack/priv_frame.h"
#include "venc/pack/watermark.h"

namespace {

// A stand-in block cipher: XOR with the key, recording what it was asked to do.
struct Rec {
  uint32_t calls = 0, bytes = 0;
};
// Rejects a length that is not a multiple of 16, as a block cipher without padding must, and works
// with src equal to dst because each byte depends only on itself.
int32_t XorCipher(void* ctx, const uint8_t key[16], const uint8_t* src, uint8_t* dst,
                  uint32_t len) {
  auto* r = static_cast<Rec*>(ctx);
  if (len % 16 != 0) return -1;
  ++r->calls;
  r->bytes += len;
  for (uint32_t i = 0; i < len; ++i) dst[i] = src[i] ^ key[i % 16];
  return 0;
}

const uint8_t kKey[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

TEST(StreamAes, Spans) {
  // Both limits count: the unit needs 20 bytes in all and 16 behind the start code. A 5,000-byte
  // unit has 4,996 behind it and is cut to 4,096.
  EXPECT_EQ(AesNalSpan(19, 4), 0u);  // 19 bytes stay clear
  EXPECT_EQ(AesNalSpan(20, 4), 16u);
  EXPECT_EQ(AesNalSpan(5000, 4), 4096u);
  EXPECT_EQ(AesNalSpan(100, 4), 96u);
  EXPECT_EQ(AesNalSpan(20, 3), 16u);
  EXPECT_EQ(AesAudioSpan(100), 96u);
  EXPECT_EQ(AesAudioSpan(15), 0u);
  EXPECT_EQ(AesAudioSpan(8000), 4096u);
}

TEST(StreamAes, EncipherInPlace) {
  std::vector<uint8_t> nal(5000, 0);
  Rec r;
  EXPECT_EQ(AesEncipherNal(nal.data(), 5000, 4, kKey, XorCipher, &r), 4096);
  EXPECT_EQ(r.bytes, 4096u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(nal[i], 0);
  EXPECT_EQ(nal[4], 1);
  // Offset 4,095 of the span is 15 modulo 16, so it shows the last key byte, 16; the next byte is
  // past the limit and stays zero.
  EXPECT_EQ(nal[4 + 4095], 16);
  EXPECT_EQ(nal[4 + 4096], 0);
  std::vector<uint8_t> small(19, 0);
  EXPECT_EQ(AesEncipherNal(small.data(), 19, 4, kKey, XorCipher, &r), 0);
  // Still one call: the 19-byte unit never reached the cipher.
  EXPECT_EQ(r.calls, 1u);
  std::vector<uint8_t> audio(100, 0);
  EXPECT_EQ(AesEncipherAudio(audio.data(), 100, kKey, XorCipher, &r), 96);
  EXPECT_EQ(audio[95], 16);
  EXPECT_EQ(audio[96], 0);
  EXPECT_EQ(AesEncipherAudio(audio.data(), 100, kKey, nullptr, &r), -1);
}

TEST(StreamAes, FrameSelection) {
  EncAesSetting s{};
  s.enable = 1;
  s.streamBits = AES_KEY_FRAMES | AES_AUDIO;
  EXPECT_TRUE(AesCloudSelects(s, true, true));
  EXPECT_FALSE(AesCloudSelects(s, true, false));
  EXPECT_TRUE(AesCloudSelects(s, false, false));
  EXPECT_TRUE(AesRtpSelects(s, true, 0));
  // The distance of 4 fits, but without AES_EVERY_FOURTH only key frames are chosen.
  EXPECT_FALSE(AesRtpSelects(s, false, 4));
  s.streamBits = AES_EVERY_FOURTH;
  EXPECT_FALSE(AesRtpSelects(s, true, 0));
  EXPECT_TRUE(AesRtpSelects(s, false, 4));
  EXPECT_FALSE(AesRtpSelects(s, false, 5));
  s.enable = 2;
  EXPECT_FALSE(AesRtpSelects(s, false, 4));
}

TEST(WaterMark, FrameSampleCheckAndBlock) {
  uint8_t text[64];
  for (int i = 0; i < 64; ++i) text[i] = static_cast<uint8_t>('a' + i % 26);
  uint8_t frame[80];
  BuildWaterMarkFrame(frame, text);
  EXPECT_EQ(0, std::memcmp(frame, "TVRXO\0", 6));
  EXPECT_EQ(frame[6], 'a');
  // The 80 bytes are a 6-byte tag, 64 of text and ten of 0xFF. The time then overwrites the first
  // four text bytes, low byte first, so the text resumes at frame[10] with 'e'.
  EXPECT_EQ(frame[70], 0xFF);
  EXPECT_EQ(frame[79], 0xFF);
  SetWaterMarkTime(frame, 0x11223344);
  EXPECT_EQ(frame[6], 0x44);
  EXPECT_EQ(frame[9], 0x11);
  EXPECT_EQ(frame[10], 'e');

  // SPS, then an IDR slice: the sample starts at the slice header.
  std::vector<uint8_t> v(200);
  // Setting the top bit keeps zeros out of the filler, so the only start codes are the two copied
  // in below.
  for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(i | 0x80);
  const uint8_t sps[] = {0, 0, 0, 1, 0x67, 0x42, 0, 0, 0, 1, 0x65};
  std::memcpy(v.data(), sps, sizeof sps);
  uint8_t sample[64];
  ASSERT_TRUE(WaterMarkSample(v.data(), 200, sample));
  EXPECT_EQ(sample[0], 0x65);
  EXPECT_EQ(sample[1], v[11]);
  // The second half of the sample is the last 32 bytes of the data: 200 - 32 = 168.
  EXPECT_EQ(sample[32], v[168]);
  // Fewer than 32 bytes behind the header: zero-filled, second half a copy.
  ASSERT_TRUE(WaterMarkSample(v.data(), 20, sample));
  EXPECT_EQ(sample[0], 0x65);
  EXPECT_EQ(sample[10], 0);
  EXPECT_EQ(0, std::memcmp(sample, sample + 32, 32));
  std::vector<uint8_t> none(100, 0x80);
  EXPECT_FALSE(WaterMarkSample(none.data(), 100, sample));

  WaterMarkInfo info{};
  info.size = 12;
  for (int i = 0; i < 12; ++i) info.check[i] = static_cast<uint8_t>(0xC0 + i);
  const uint8_t digits[64] = {};
  uint8_t check[16];
  MakeWaterMarkCrcBlock(info, digits, check);
  EXPECT_EQ(check[0], 0xC0);
  EXPECT_EQ(check[11], 0xCB);

  uint8_t block[96];
  Rec r;
  ASSERT_EQ(BuildWaterMarkBlock(frame, check, 0x12345678, XorCipher, &r, block), 0);
  // Byte 3 counts words behind the first four bytes: (96 - 4) / 4 = 23. The value 0x12345678 is
  // split by 0xFF after its second byte.
  const uint8_t head[16] = {0x00, 0x02, 0x00, 23,   0x00, 0x02, 0x80, 0x12,
                            0x34, 0xFF, 0x56, 0x78, 0xE0, 0xF1, 0xF0, 0x50};
  EXPECT_EQ(0, std::memcmp(block, head, 16));
  // The check block serves as the key, and the 80-byte frame goes in behind the 16 clear head
  // bytes.
  EXPECT_EQ(block[16], frame[0] ^ check[0]);
  EXPECT_EQ(r.bytes, 80u);
}

TEST(PrivFrame, HeaderAndMilliseconds) {
  PrivDateTime t{2014, 3, 5, 10, 20, 30, 0};
  const uint32_t packed = PackDateTime(t);
  // The year is stored as its distance from 2000, here 14, above month, day, hour, minute and
  // second.
  EXPECT_EQ(packed, (14u << 26) | (3u << 22) | (5u << 17) | (10u << 12) | (20u << 6) | 30u);
  uint8_t h[24];
  FillPrivFrameHeader(h, REC_PS_KEY, 0x1234, 704, 576, packed, 40);
  EXPECT_EQ(h[0], 0x12);
  EXPECT_EQ(h[3], 0x20);
  EXPECT_EQ(h[4], 1);
  EXPECT_EQ(h[8], 0x34);
  // Width and height are little-endian: 704 is 0x02C0, stored as C0 02.
  EXPECT_EQ(h[12] | h[13] << 8, 704);
  EXPECT_EQ(h[14] | h[15] << 8, 576);
  EXPECT_EQ(h[20], 40);

  PrivMsAccum a;
  PrivMsAccumInit(&a);
  EXPECT_EQ(PrivMsAccumStep(&a, REC_PS_KEY, true, 30, 40), 0u);
  EXPECT_EQ(PrivMsAccumStep(&a, REC_PS_OTHER, true, 30, 40), 40u);
  EXPECT_EQ(PrivMsAccumStep(&a, REC_PS_AUDIO, true, 30, 20), 0u);  // its own accumulator
  EXPECT_EQ(PrivMsAccumStep(&a, REC_PS_OTHER, true, 30, 40), 80u);
  // The sum grows by 40 within second 30 and restarts at 0 when the second changes to 31. Passing
  // false also gives 0, though the second has not changed.
  EXPECT_EQ(PrivMsAccumStep(&a, REC_PS_OTHER, true, 31, 40), 0u);
  EXPECT_EQ(PrivMsAccumStep(&a, REC_PS_OTHER, false, 31, 40), 0u);
}

}  // namespace
