/*
 * Builds private streams byte by byte, passes them through a small ring into ZEVDemux and compares
 * what reaches the callback. StreamHeader and Frame produce the wire bytes, while Demux ties a
 * context to a Sink that keeps a copy of the frames and their infos, and to a log that can be
 * searched. Two tests feed the ring in random pieces so that headers and frames arrive split; the
 * other two write the whole stream at once and call the demultiplexer a single time.
 */
#include "vdec/demux/zev_demux.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/wire/le.h"
#include "vdec/demux/demux_test_util.h"

namespace {

using Bytes = std::vector<uint8_t>;
using demuxtest::TestRing;

// The defaults pass CheckZevStreamHeader: kind 4,098 less 4,096 is video kind 2, and rate 4,121
// means 25 frames per second. The start time holds seconds above bit 6 and 64ths of a second below
// it, so 32 adds half a second.
Bytes StreamHeader(uint32_t format = 4097, uint32_t kind = 4098, uint32_t mode = 4097,
                   uint32_t rate = 4121) {
  Bytes h(kZevStreamHeaderLen, 0);
  wire::WrLe32(&h[kZevShSync], 1);
  wire::WrLe32(&h[kZevShStartTime], (100 << 6) | 32);  // 100.5 s
  wire::WrLe32(&h[kZevShFormat], format);
  wire::WrLe32(&h[kZevShVideoKind], kind);
  wire::WrLe16(&h[kZevShWidth], 704);
  wire::WrLe16(&h[kZevShHeight], 576);
  wire::WrLe32(&h[kZevShPictureMode], mode);
  wire::WrLe32(&h[kZevShFrameRate], rate);
  return h;
}

// The default flags 0x20 set bit 5, which the first test expects back as bFrameFlag 1. The length
// field counts the data alone, without the 20 header bytes.
Bytes Frame(uint16_t type, const Bytes& data, uint32_t flags = 0x20) {
  Bytes f(kZevFrameHeaderLen, 0);
  wire::WrLe16(&f[kZevFhType], type);
  wire::WrLe32(&f[kZevFhFlags], flags);
  wire::WrLe32(&f[kZevFhLength], static_cast<uint32_t>(data.size()));
  f.resize(kZevFrameHeaderLen + data.size());
  std::copy(data.begin(), data.end(), f.begin() + kZevFrameHeaderLen);
  return f;
}

// A frame that crosses the ring end comes as two pieces, so Cb joins them before comparison. It
// copies both bytes and info, because the frame bytes lie in the ring and are overwritten by later
// writes.
struct Sink {
  std::vector<Bytes> frames;
  std::vector<IpcFrameInfo> infos;
  static int32_t Cb(const IpcFrame* f, void* u) {
    auto* s = static_cast<Sink*>(u);
    Bytes b(f->data.data[0], f->data.data[0] + f->data.len[0]);
    b.insert(b.end(), f->data.data[1], f->data.data[1] + f->data.len[1]);
    s->frames.push_back(b);
    s->infos.push_back(*f->info);
    return 0;
  }
};

// The context points at sink and log inside this same object, so a Demux must stay where it was
// constructed; a copy would still report to the first one.
struct Demux {
  ZevDemuxCtx ctx{};
  Sink sink;
  demuxtest::LogLines log;
  Demux() {
    ctx.callback = &Sink::Cb;
    ctx.user = &sink;
    ctx.log = log.Sink();
  }
};

// An H.264 key frame with an SPS of 352 x 288 (Baseline, poc type 2).
const Bytes kKey = {0, 0, 0, 1, 0x67, 0x42, 0x00, 0x1E, 0xF4, 0x0B, 0x04, 0xB2,
                    0, 0, 0, 1, 0x65, 0x88, 0x84, 0x00};

TEST(ZevDemux, FramesAcrossTheRingEndAndTheKeyFramesSps) {
  Bytes s = {9, 9, 9};  // garbage before the stream header
  Bytes h = StreamHeader();
  s.insert(s.end(), h.begin(), h.end());
  // Frame i after the key frame holds 300 + i bytes of value i, so a lost, swapped or shortened
  // frame shows up in the comparison.
  for (int i = 0; i < 6; ++i) {
    Bytes f = Frame(4099, i == 0 ? kKey : Bytes(300 + i, static_cast<uint8_t>(i)));
    s.insert(s.end(), f.begin(), f.end());
  }
  // The stream is 1,706 bytes long and the ring holds 1,024, so it has to wrap.
  TestRing ring(1024, 16, 900);
  Demux d;
  demuxtest::Lcg rng(4);
  demuxtest::Pump(ring, s, [&] { return rng.In(1, 200); }, [&] { ZEVDemux(&d.ctx, &ring.in); }, 0);
  ASSERT_EQ(d.sink.frames.size(), 6u);
  EXPECT_EQ(d.sink.frames[0], kKey);
  EXPECT_EQ(d.sink.frames[5], Bytes(305, 5));
  const IpcFrameInfo& f = d.sink.infos[0];
  EXPECT_EQ(f.streamKind, IPC_STREAM_H264);
  // The picture size comes from the SPS in the key frame, 352 x 288, while width keeps the 704 of
  // the stream header.
  EXPECT_EQ(f.pic.width, 352);
  EXPECT_EQ(f.pic.height, 288);
  EXPECT_EQ(f.width, 704);
  EXPECT_EQ(f.startTimeMs, 100500u);
  EXPECT_EQ(f.videoKind, 2u);
  EXPECT_EQ(f.bFrameFlag, 1u);
  EXPECT_EQ(d.ctx.skippedBytes, 3u);
  // The second frame is 301 bytes of value 1 with no start code in it, so no H.264 is recognised.
  EXPECT_EQ(d.sink.infos[1].streamKind, IPC_STREAM_OTHER);
}

TEST(ZevDemux, InvalidHeadersResynchronise) {
  // Format 4,096 with video kind 4,100 is refused and passed over by 4 bytes.
  Bytes s = StreamHeader(4096, 4100);
  Bytes good = StreamHeader(4096, 4097, 4097, 4096);  // video kind 1: no look-ahead
  s.insert(s.end(), good.begin(), good.end());
  Bytes f = Frame(4099, Bytes(10, 1));
  s.insert(s.end(), f.begin(), f.end());
  Bytes tooLong = Frame(4099, {});
  wire::WrLe32(&tooLong[kZevFhLength], kZevMaxFrameLen + 1);
  s.insert(s.end(), tooLong.begin(), tooLong.end());
  s.insert(s.end(), good.begin(), good.end());
  // After a refused frame header the demultiplexer wants a new stream header, which is why a good
  // one follows both bad frames. Of the four frame headers only the first and the last lead to a
  // callback.
  Bytes mismatch = Frame(4100, Bytes(10, 2));  // a P frame in picture mode 4,097
  s.insert(s.end(), mismatch.begin(), mismatch.end());
  s.insert(s.end(), good.begin(), good.end());
  s.insert(s.end(), f.begin(), f.end());
  s.resize(s.size() + 64, 0);
  TestRing ring(4096, 16);
  ring.Write(s.data(), s.size());
  Demux d;
  EXPECT_EQ(ZEVDemux(&d.ctx, &ring.in), 0);
  ASSERT_EQ(d.sink.frames.size(), 2u);
  EXPECT_EQ(d.sink.infos[0].frameIntervalMs, 1000u);  // frame rate word 4,096
  // The log prints in hexadecimal: 1004 is type 4,100 and 1001 is picture mode 4,097.
  EXPECT_TRUE(d.log.Has("pFrameHeader->type not match picture_mode, 1004, 1001"));
  EXPECT_GE(d.ctx.skippedBytes, 4u);
}

TEST(ZevDemux, NextFrameHeaderIsCheckedForVideoKindsFromTwo) {
  Bytes s = StreamHeader(4097, 4098);
  Bytes f = Frame(4099, Bytes(10, 1));
  s.insert(s.end(), f.begin(), f.end());
  // Read as a type, 0x7777 is 30,583, outside 4,097 to 4,103. Video kind 2 makes the demultiplexer
  // look at those bytes first, so the otherwise valid 10-byte frame is withheld.
  s.resize(s.size() + 80, 0x77);  // no frame header behind the frame
  TestRing ring(4096, 16);
  ring.Write(s.data(), s.size());
  Demux d;
  ZEVDemux(&d.ctx, &ring.in);
  EXPECT_TRUE(d.sink.frames.empty());
  EXPECT_TRUE(d.log.Has("check next FH failed, frameLen=10"));
}

}  // namespace

namespace {

// A length of 5,000 is valid by the header check but can never be complete in a 4,096-byte ring.
// Waiting for it would stall the stream for good, so the test requires that the demultiplexer
// moves on and still delivers the 100-byte frame behind the next stream header.
TEST(ZevDemux, FrameLargerThanTheRingIsPassedOver) {
  Bytes s = StreamHeader(4097, 4097);
  Bytes big = Frame(4099, Bytes(5000, 1));
  s.insert(s.end(), big.begin(), big.end());
  Bytes h = StreamHeader(4097, 4097);
  Bytes f = Frame(4099, Bytes(100, 2));
  s.insert(s.end(), h.begin(), h.end());
  s.insert(s.end(), f.begin(), f.end());
  s.resize(s.size() + 64, 0);
  TestRing ring(4096, 16);
  Demux d;
  demuxtest::Lcg rng(2);
  demuxtest::Pump(ring, s, [&] { return rng.In(1, 700); }, [&] { ZEVDemux(&d.ctx, &ring.in); }, 0);
  ASSERT_EQ(d.sink.frames.size(), 1u);
  EXPECT_EQ(d.sink.frames[0], Bytes(100, 2));
}

}  // namespace
