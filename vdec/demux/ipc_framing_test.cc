// Camera input framing: the packet prefix search, the private stream header checks,
// the audio codec table and RTP AAC to ADTS.
#include <gtest/gtest.h>

#include <vector>

#include "core/wire/le.h"
#include "vdec/demux/demux_test_util.h"
#include "vdec/demux/ipc_audio.h"
#include "vdec/demux/ipc_prefix.h"
#include "vdec/demux/zev_header.h"

namespace {

using Bytes = std::vector<uint8_t>;
using demuxtest::LogLines;
using demuxtest::TestRing;

// Builds a short-form prefix, 03 00 and the big-endian length, with len filler bytes behind it.
// The filler must not contain 03 00, or the search could find a second prefix inside the packet.
Bytes ShortPacket(uint32_t len, uint8_t fill = 0x80) {
  Bytes v = {3, 0, static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len)};
  v.resize(4 + len, fill);
  return v;
}

// The minimum of 1 replaces the default of 256, so that inputs of a few dozen bytes are searched
// at all.
int32_t Search(TestRing& r, const Bytes& data, LogLines& log, uint32_t min = 1) {
  r.Write(data.data(), data.size());
  return RTPUnPack_search_StartCode(&r.in, min, log.Sink());
}

TEST(IpcPrefix, LengthLimit) {
  LogLines log;
  TestRing r(1 << 16, 16);
  // 0x2801 is 10,241, one above the limit. The search must reject it and move on to the packet of
  // exactly 10,240 bytes at offset 4, whose 4-byte prefix puts the read offset on 8.
  Bytes d = {3, 0, 0x28, 0x01};
  Bytes p = ShortPacket(0x2800);
  d.insert(d.end(), p.begin(), p.end());
  EXPECT_EQ(Search(r, d, log), 0x2800);
  EXPECT_TRUE(log.Has("Rtp demux invalid packet len 10241"));
  EXPECT_EQ(r.in.ringRead, 8u);  // on the first byte of the accepted packet
}

TEST(IpcPrefix, WhatMayFollowAPacket) {
  // Each case puts a 20-byte packet in front of different bytes. With start 0 the packet ends at
  // ring offset 24, a multiple of 4, where a zero is not padding; with start 2 it ends at 26,
  // where it is.
  struct Case {
    const char* name;
    uint32_t start;   // ring offset of the prefix
    Bytes behind;     // bytes behind the 20-byte packet
    int32_t result;   // -1: passed over as a sync loss
  } cases[] = {
      {"next short prefix", 0, ShortPacket(12), 20},
      {"next long prefix", 0, {0x88, 0x77, 0x66, 0x55, 3, 0, 0, 12, 1, 2, 3, 4}, 20},
      {"padding at 4k + 2", 2, {0, 9, 9, 9, 9, 9, 9, 9, 9, 9}, 20},
      {"zero at 4k", 0, {0, 9, 9, 9, 9, 9, 9, 9, 9, 9}, -1},
      {"garbage", 0, {7, 9, 9, 9, 9, 9, 9, 9, 9, 9}, -1},
      {"next prefix not here yet", 0, {7, 9, 9, 9, 9, 9, 9, 9}, 20},
  };
  // The last two cases differ in the number of bytes behind the packet: ten are checked and fail,
  // while eight are too few to be judged, so the packet is accepted.
  for (const Case& c : cases) {
    LogLines log;
    TestRing r(1 << 12, 16, c.start);
    Bytes d = ShortPacket(20, 0x11);
    d.insert(d.end(), c.behind.begin(), c.behind.end());
    EXPECT_EQ(Search(r, d, log), c.result) << c.name;
    // The log line shows that -1 came from the check behind the packet and not from too little
    // data.
    if (c.result < 0) {
      EXPECT_TRUE(log.Has("rtp demux sync lost!")) << c.name;
    }
  }
}

TEST(IpcPrefix, LongFormShortPacketsAndTooLittleData) {
  LogLines log;
  TestRing r(1 << 12, 16);
  // The marker matches but 04 00 follows it, so the search goes on byte by byte and finds the
  // complete long prefix at offset 8. Its packet begins at 8 + 8 = 16.
  Bytes d = {0x88, 0x77, 0x66, 0x55, 4, 0, 0, 20};  // long form without 03 00
  Bytes ok = {0x88, 0x77, 0x66, 0x55, 3, 0, 0, 20};
  ok.resize(28, 0x80);
  d.insert(d.end(), ok.begin(), ok.end());
  EXPECT_EQ(Search(r, d, log), 20);
  EXPECT_TRUE(log.Has("search rtp packet failed 4 0"));
  EXPECT_EQ(r.in.ringRead, 16u);
  // A length below an RTP header is no packet.
  TestRing r2(1 << 12, 16);
  // Two prefixes with lengths 0 and 4, both under the 12 bytes of an RTP header. The 18 bytes are
  // enough to be searched, so -1 means that both were refused.
  Bytes tiny = {3, 0, 0, 0, 3, 0, 0, 4, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(Search(r2, tiny, log), -1);
  // Fewer than the search minimum waiting: nothing is looked at.
  TestRing r3(1 << 12, 16);
  // Only 104 bytes wait, fewer than the 256 asked for, and the read offset must stay where it was.
  EXPECT_EQ(Search(r3, ShortPacket(100), log, 256), -1);
  EXPECT_EQ(r3.in.ringRead, 0u);
  // A prefix that straddles the ring's end.
  TestRing r4(64, 16, 62);
  // The prefix lies at offsets 62, 63, 0 and 1 of the 64-byte ring, so the packet begins at 2.
  Bytes wrap = ShortPacket(12);
  EXPECT_EQ(Search(r4, wrap, log), 12);
  EXPECT_EQ(r4.in.ringRead, 2u);
}

// The default mode and rate belong to a header that passes, so a test can spoil one field at a
// time.
Bytes StreamHeader(uint32_t format, uint32_t kind, uint32_t mode = 4097, uint32_t rate = 4121) {
  Bytes h(kZevStreamHeaderLen, 0);
  wire::WrLe32(&h[0], 1);
  wire::WrLe32(&h[kZevShFormat], format);
  wire::WrLe32(&h[kZevShVideoKind], kind);
  wire::WrLe32(&h[kZevShPictureMode], mode);
  wire::WrLe32(&h[kZevShFrameRate], rate);
  return h;
}

TEST(ZevHeader, Checks) {
  // The highest kind allowed depends on the format: 4100 is refused with format 4096 but accepted
  // with 4097.
  EXPECT_EQ(CheckZevStreamHeader(StreamHeader(4096, 4100).data()), 0);
  EXPECT_EQ(CheckZevStreamHeader(StreamHeader(4097, 4100).data()), 1);
  EXPECT_EQ(CheckZevStreamHeader(StreamHeader(4096, 4099).data()), 1);
  EXPECT_EQ(CheckZevStreamHeader(StreamHeader(4097, 4102).data()), 0);
  EXPECT_EQ(CheckZevStreamHeader(StreamHeader(4097, 4095).data()), 0);
  EXPECT_EQ(CheckZevStreamHeader(StreamHeader(4098, 4096).data()), 0);
  // From here format and kind are acceptable, and the picture mode or the frame rate alone causes
  // the refusal.
  EXPECT_EQ(CheckZevStreamHeader(StreamHeader(4097, 4096, 4104).data()), 0);
  EXPECT_EQ(CheckZevStreamHeader(StreamHeader(4097, 4096, 4097, 4127).data()), 0);
  EXPECT_EQ(CheckZevStreamHeader(StreamHeader(4097, 4096, 4097, 4095).data()), 0);
  Bytes fh(kZevFrameHeaderLen, 0);
  wire::WrLe16(&fh[0], 4099);
  // The largest length is still accepted and one more is not. The length then goes back to 10, so
  // that the last refusal can only come from the type 4104.
  wire::WrLe32(&fh[kZevFhLength], kZevMaxFrameLen);
  EXPECT_EQ(CheckZevFrameHeader(fh.data()), 1);
  wire::WrLe32(&fh[kZevFhLength], kZevMaxFrameLen + 1);
  EXPECT_EQ(CheckZevFrameHeader(fh.data()), 0);
  wire::WrLe32(&fh[kZevFhLength], 10);
  wire::WrLe16(&fh[0], 4104);
  EXPECT_EQ(CheckZevFrameHeader(fh.data()), 0);
}

// Rows with type 0 are found by payload type and skip the size check, which is why 160 bytes pass
// for G.711 while frameLen is still the table's 320. The row with type 0x7262 and payload type 5
// shows that a configured type needs no known payload type.
TEST(IpcAudio, CodecTable) {
  struct Case {
    uint32_t type, pt, len;
    int32_t result;
    uint32_t codec, rate, bitRate, frameLen;
  } cases[] = {
      {0x7110, 0, 320, 1, 0x7110, 8000, 64000, 320},
      {0, 0, 160, 1, 0x7110, 8000, 64000, 320},
      {0, 8, 160, 1, 0x7111, 8000, 64000, 320},
      {0x1011, 96, 80, 1, 0x7221, 16000, 16000, 80},
      {0, 98, 60, 1, 0x7221, 16000, 16000, 80},
      {0x2001, 96, 300, 1, 0x2001, 16000, 32000, 160},
      {0, 97, 300, 1, 0x2001, 16000, 16000, 80},
      {0, 103, 300, 1, 0x7261, 8000, 32000, 160},
      {0x7262, 5, 300, 1, 0x7262, 8000, 16000, 80},
      {0, 31, 300, 0, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // A fresh configuration for each case, since the call may clear audioType.
    IpcAudioConfig cfg{c.type, 0, 0};
    IpcAudioInfo info{};
    uint32_t unknown = 0;
    ASSERT_EQ(UpdateIpcAudioInfo(&cfg, c.pt, c.len, &info, &unknown), c.result) << c.pt;
    if (c.result == 0) {
      // With no configured type, the value reported as unknown is the payload type.
      EXPECT_EQ(unknown, c.pt);
      continue;
    }
    EXPECT_EQ(info.audioCodec, c.codec);
    EXPECT_EQ(info.audioSampleRate, c.rate);
    EXPECT_EQ(info.audioBitRate, c.bitRate);
    EXPECT_EQ(info.audioFrameLen, c.frameLen);
  }
  // Configured G.711 whose payloads are not 320 bytes: the payload type decides, for good.
  IpcAudioConfig cfg{0x7111, 0, 0};
  IpcAudioInfo info{};
  // 160 bytes do not fit the configured A-law, so payload type 0 selects mu-law. The null argument
  // shows that unknown is optional.
  ASSERT_EQ(UpdateIpcAudioInfo(&cfg, 0, 160, &info, nullptr), 1);
  EXPECT_EQ(info.audioCodec, 0x7110u);
  EXPECT_EQ(cfg.audioType, 0u);
  // 320 bytes would fit the A-law configured at first; mu-law again proves that the cleared type
  // does not come back.
  ASSERT_EQ(UpdateIpcAudioInfo(&cfg, 0, 320, &info, nullptr), 1);
  EXPECT_EQ(info.audioCodec, 0x7110u);
  // The configured AAC rates win over the defaults.
  IpcAudioConfig aac{0x2001, 48000, 64000};
  ASSERT_EQ(UpdateIpcAudioInfo(&aac, 97, 300, &info, nullptr), 1);
  EXPECT_EQ(info.audioSampleRate, 48000u);
  // 64,000 / 200 = 320, from the configured bit rate and not from the row's 32,000.
  EXPECT_EQ(info.audioFrameLen, 320u);
}

TEST(IpcAudio, AacConfigAndAdts) {
  EXPECT_EQ(AacSampleRate(0x14, 0x08), 16000u);  // AAC LC, index 8, mono
  EXPECT_EQ(AacSampleRate(0x11, 0x90), 48000u);  // index 3
  // 6 << 1 | 1 = 13, one past the last table entry.
  EXPECT_EQ(AacSampleRate(0x16, 0x88), 0u);      // index 13
  Bytes au(100, 0x21);
  // The size 100 splits into 3 and 4 << 3, which gives the bytes 0x03 0x20.
  Bytes payload = {0x00, 0x10, static_cast<uint8_t>(100 >> 5), static_cast<uint8_t>((100 & 31) << 3)};
  payload.insert(payload.end(), au.begin(), au.end());
  Bytes buf(kIpcAudioBufSize);
  uint32_t fill = 0;
  ASSERT_EQ(AacRtpToAdts(1, payload.data(), static_cast<uint32_t>(payload.size()), 16000, buf.data(),
                         kIpcAudioBufSize, &fill), 0);
  ASSERT_EQ(fill, 107u);
  // 0xFFF1, LC, index 8, mono, frame length 107, fullness 0x7FF, one block.
  EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 7), (Bytes{0xFF, 0xF1, 0x60, 0x40, 0x0D, 0x7F, 0xFC}));
  EXPECT_EQ(buf[7], 0x21);
  // An access unit that carries its own ADTS header gets no second one.
  payload[4] = 0xFF;
  // FF F1 now stands at the start of the unit, whose size stays 100, so the fill grows from 107 to
  // 207.
  payload[5] = 0xF1;
  ASSERT_EQ(AacRtpToAdts(1, payload.data(), static_cast<uint32_t>(payload.size()), 16000, buf.data(),
                         kIpcAudioBufSize, &fill), 0);
  EXPECT_EQ(fill, 207u);
  // Bad AU headers.
  LogLines log;
  Bytes bad = payload;
  // 0x20 announces 32 bits of AU headers instead of the 16 that are accepted.
  bad[1] = 0x20;
  EXPECT_EQ(AacRtpToAdts(1, bad.data(), static_cast<uint32_t>(bad.size()), 16000, buf.data(),
                         kIpcAudioBufSize, &fill, log.Sink()), -1);
  EXPECT_TRUE(log.Has("AAC audio header err chan:1"));
  bad = payload;
  // The size becomes 96 + 1 = 97, but 100 bytes follow the header.
  bad[3] = 0x08;
  EXPECT_EQ(AacRtpToAdts(1, bad.data(), static_cast<uint32_t>(bad.size()), 16000, buf.data(),
                         kIpcAudioBufSize, &fill, log.Sink()), -1);
  EXPECT_EQ(AacRtpToAdts(1, bad.data(), 3, 16000, buf.data(), kIpcAudioBufSize, &fill), -1);
  // A full buffer drops the unit whole.
  fill = kIpcAudioBufSize - 50;
  ASSERT_EQ(AacRtpToAdts(1, payload.data(), static_cast<uint32_t>(payload.size()), 16000, buf.data(),
                         kIpcAudioBufSize, &fill), 0);
  EXPECT_EQ(fill, kIpcAudioBufSize - 50);
}

}  // namespace
