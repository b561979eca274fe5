/*
 * Checks the descriptor writers against fixed bytes, and ParsePrivateDescriptors against what the
 * writers produce. The parser walks a run of tag, length and body, fills a PrivDescInfo and
 * returns the number of bytes consumed or an error code. Tests that expect a date to be refused
 * preset info.valid to 1, so a parser that merely left the field alone would fail. Where
 * descriptors share a buffer they lie back to back, so the offset of one is the sum of the sizes
 * before it.
 */
#include "venc/pack/priv_descriptor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<int> v) { return {v.begin(), v.end()}; }

TEST(PrivDescriptor, DateTimeGoldenAndBack) {
  PrivDateTime t{2014, 3, 5, 10, 20, 30, 999};
  uint8_t d[16];
  ASSERT_EQ(WriteDescDateTime(d, t, 5, kPrivCompanyMark, 0x21), 16u);
  // The year goes out less 2000, so 2014 is the 0x0E in byte 6. The low three bits of 0x3D are the
  // extra value 5 given to the writer.
  auto want = Bytes({0x40, 0x0E, 0x51, 0x58, 0x01, 0x00, 0x0E, 0x32, 0xA9, 0x47, 0xBF, 0x3D,
                     0x21, 0xFF, 0xFF, 0xFF});
  EXPECT_EQ(std::vector<uint8_t>(d, d + 16), want);

  PrivDescInfo info{};
  ASSERT_EQ(ParsePrivateDescriptors(d, 16, &info), 16);
  EXPECT_EQ(info.valid, 1u);
  EXPECT_EQ(info.dateExtra, 5u);
  EXPECT_EQ(info.dateTime.year, 2014u);
  EXPECT_EQ(info.dateTime.month, 3u);
  EXPECT_EQ(info.dateTime.day, 5u);
  EXPECT_EQ(info.dateTime.hour, 10u);
  EXPECT_EQ(info.dateTime.minute, 20u);
  EXPECT_EQ(info.dateTime.second, 30u);
  EXPECT_EQ(info.dateTime.millisecond, 999u);
}

TEST(PrivDescriptor, DateTimeVersionAboveOneIsRefused) {
  PrivDateTime t{2020, 1, 1, 0, 0, 0, 0};
  uint8_t d[16];
  WriteDescDateTime(d, t, 0, kPrivCompanyMark, 0);
  // The writer leaves 0x0100 in bytes 4 and 5, so this is the nearest version above it. The
  // refused descriptor is still consumed, hence the return value of 16.
  d[5] = 0x01;  // version 0x0101
  PrivDescInfo info{};
  info.valid = 1;
  EXPECT_EQ(ParsePrivateDescriptors(d, 16, &info), 16);
  EXPECT_EQ(info.valid, 0u);
}

TEST(PrivDescriptor, ForeignMarkSkipped) {
  PrivDateTime t{2020, 1, 1, 0, 0, 0, 0};
  uint8_t d[36];
  WriteDescDateTime(d, t, 0, 0x4142, 0);
  uint8_t data[16];
  // Non-zero data, so that a byte copied in spite of the foreign mark shows up against the zeros
  // expected below.
  for (int i = 0; i < 16; ++i) data[i] = static_cast<uint8_t>(0xA0 + i);
  WriteDescCompanyInfo(d + 16, data);
  d[18] = 'X';  // foreign mark on 0x41
  PrivDescInfo info{};
  info.valid = 1;
  EXPECT_EQ(ParsePrivateDescriptors(d, 36, &info), 36);
  EXPECT_EQ(info.valid, 0u);
  for (uint8_t c : info.company) EXPECT_EQ(c, 0);
}

TEST(PrivDescriptor, CompanyVideoAudio44RoundTrip) {
  uint8_t data[16];
  for (int i = 0; i < 16; ++i) data[i] = static_cast<uint8_t>(i);
  VideoInfoRec v{};
  v.videoId = 0x1234;
  v.year = 2023;
  v.month = 11;
  v.day = 30;
  v.width = 1920;
  v.height = 1080;
  v.flagA = 1;
  v.fieldB = 2;
  v.flagC = 1;
  v.flagD = 0;
  v.fieldE = 5;
  v.flagF = 1;
  v.framePeriod = 3600;
  v.fieldG = 6;
  v.flagH = 1;
  v.fieldI = 3;
  v.fieldJ = 1;
  v.desc44Value[0] = 1;
  v.desc44Value[1] = 0x1234;
  v.desc44Value[2] = 3;
  v.desc44Value[3] = 0xFFFF;
  AudioInfoRec a{0x7111, 320, 1, 8000, 64000};

  uint8_t d[20 + 16 + 12 + 12];
  uint32_t n = WriteDescCompanyInfo(d, data);
  n += WriteDescVideoInfo(d + n, v);
  n += WriteDesc43(d + n, a);
  n += WriteDesc44(d + n, v);
  // The offsets 20, 36 and 48 used below are running sums of the sizes 20, 16 and 12, so a changed
  // size has to stop the test here.
  ASSERT_EQ(n, sizeof d);
  // 0x42: year 23 and month bit 3 = 0x2F, month bits 2-0 and day = 0x7E.
  EXPECT_EQ(d[20 + 4], 0x2F);
  EXPECT_EQ(d[20 + 5], 0x7E);
  EXPECT_EQ(d[20 + 12], 0xFF);
  // 0x43: 0xFE | flag, 22-bit values followed by two 1 bits.
  EXPECT_EQ(d[36 + 4], 0xFF);
  // 8000 << 2 is 0x7D00, which leaves 0x03 in the low byte: just the two closing 1 bits.
  EXPECT_EQ(d[36 + 7], ((8000 << 2) | 3) & 0xFF);
  // 0x44 value 2 with bit 15 set.
  EXPECT_EQ(d[48 + 4], 0x92);

  PrivDescInfo info{};
  ASSERT_EQ(ParsePrivateDescriptors(d, n, &info), static_cast<int32_t>(n));
  EXPECT_EQ(0, std::memcmp(info.company, data, 16));
  const VideoInfoRec& r = info.video;
  EXPECT_EQ(r.videoId, 0x1234u);
  EXPECT_EQ(r.year, 2023u);
  EXPECT_EQ(r.month, 11u);
  EXPECT_EQ(r.day, 30u);
  EXPECT_EQ(r.width, 1920u);
  EXPECT_EQ(r.height, 1080u);
  EXPECT_EQ(r.flagA, 1u);
  EXPECT_EQ(r.fieldB, 2u);
  EXPECT_EQ(r.flagC, 1u);
  EXPECT_EQ(r.flagD, 0u);
  EXPECT_EQ(r.fieldE, 5u);
  EXPECT_EQ(r.flagF, 1u);
  EXPECT_EQ(r.fieldG, 6u);
  EXPECT_EQ(r.framePeriod, 3600u);
  EXPECT_EQ(r.flagH, 0u);  // H, I and J are not read
  // desc44 was 0 in v, so this 1 comes from the parser having met a 0x44.
  EXPECT_EQ(r.desc44, 1u);
  // Bit 15, set on the wire, is taken off again, while the fourth value below keeps its full 16
  // bits.
  EXPECT_EQ(r.desc44Value[1], 0x1234u);
  EXPECT_EQ(r.desc44Value[3], 0xFFFFu);
  EXPECT_EQ(info.audio.value, 320u);
  EXPECT_EQ(info.audio.flag, 1u);
  EXPECT_EQ(info.audio.sampleRate, 8000u);
  EXPECT_EQ(info.audio.bitRate, 64000u);
  // The codec 0x7111 given to the writer does not come back; the field keeps its initial 0.
  EXPECT_EQ(info.audio.codec, 0u);
}

TEST(PrivDescriptor, UnknownTagSkippedByLength) {
  auto d = Bytes({0x50, 6, 1, 2, 3, 4, 5, 6});
  PrivDescInfo info{};
  EXPECT_EQ(ParsePrivateDescriptors(d.data(), 8, &info), 8);
}

TEST(PrivDescriptor, BodyPastLoopEndIsTruncated) {
  VideoInfoRec v{};
  // The year field counts from 2000, so a year left at 0 would lie below its range.
  v.year = 2000;
  uint8_t d[16];
  WriteDescVideoInfo(d, v);
  PrivDescInfo info{};
  // The descriptor needs 2 + 14 bytes, one more than the loop has. With a loop of 1 even the
  // length byte is absent.
  EXPECT_EQ(ParsePrivateDescriptors(d, 15, &info), kPrivDescErrTruncated);
  EXPECT_EQ(ParsePrivateDescriptors(d, 1, &info), kPrivDescErrTruncated);
  EXPECT_EQ(ParsePrivateDescriptors(d, 0, &info), 0);
  EXPECT_EQ(ParsePrivateDescriptors(nullptr, 0, &info), 0);
  EXPECT_EQ(ParsePrivateDescriptors(d, 16, nullptr), kPrivDescErrArg);
}

TEST(PrivDescriptor, ShortDeclaredLengthReadsNothingBeyondIt) {
  // A 0x42 that declares 4 body bytes: skipped whole, nothing taken from what follows.
  auto d = Bytes({0x42, 4, 0x12, 0x34, 0x2F, 0x7E, 0x43, 2, 0xFF, 0xFF});
  PrivDescInfo info{};
  // 2 + 4 and 2 + 2 bytes: the 0x43 is too short as well and is stepped over in the same way.
  EXPECT_EQ(ParsePrivateDescriptors(d.data(), d.size(), &info), 10);
  EXPECT_EQ(info.video.videoId, 0u);
  EXPECT_EQ(info.audio.value, 0u);
  // The mark and version are right but the time is cut off, and that too has to clear valid.
  auto s = Bytes({0x40, 4, 0x51, 0x58, 0x01, 0x00});
  info.valid = 1;
  EXPECT_EQ(ParsePrivateDescriptors(s.data(), s.size(), &info), 6);
  EXPECT_EQ(info.valid, 0u);
}

TEST(PrivDescriptor, StreamTypesAndAvcTiming) {
  uint8_t d[12];
  WriteDesc45(d, 27, 0x90, 0x11223344);
  EXPECT_EQ(std::vector<uint8_t>(d, d + 12),
            Bytes({0x45, 10, 27, 0x90, 0x11, 0x22, 0x33, 0x44, 0xFF, 0xFF, 0xFF, 0xFF}));
  // With a first stream type of 0 the 32-bit value is written as zeros, whatever was passed.
  WriteDesc45(d, 0, 0x90, 0x11223344);
  EXPECT_EQ(d[4] | d[5] | d[6] | d[7], 0);

  WriteDescAvcTiming(d, 3600, 1920, 1080);
  EXPECT_EQ(std::vector<uint8_t>(d, d + 12),
            Bytes({0x2A, 10, 0x7F, 0xFF, 0, 0, 0x07, 0x08, 0x1F, 0xFE, 240, 135}));
  // Half the frame period, so 3600 gives the 0x0708 seen above; a period of 0 or 100000 falls back
  // to 1800.
  EXPECT_EQ(AvcTimingUnitsInTick(3600), 1800u);
  EXPECT_EQ(AvcTimingUnitsInTick(0), 1800u);
  EXPECT_EQ(AvcTimingUnitsInTick(3000), 1500u);
  EXPECT_EQ(AvcTimingUnitsInTick(100000), 1800u);
}

}  // namespace
