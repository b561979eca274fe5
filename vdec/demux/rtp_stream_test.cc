// A whole stream through the camera packet loop: H.264 access units and G.711 frames
// packed by the RTP packer, behind the camera prefix, written into the input ring in
// pieces cut at odd places. The unpacked frames are the packed NAL units byte for byte,
// and the loop gives the same results packet for packet with and without fetch-ahead.
#include <gtest/gtest.h>

#include <vector>

#include "vdec/demux/rtp_unpack_test_util.h"
#include "venc/pack/pack_drivers.h"

namespace {

using Bytes = std::vector<uint8_t>;
using packtest::EsFrame;

// Access units of parameter sets and slices, one key frame every 25: NAL units of
// non-zero bytes (no start code can appear inside), from a few bytes to 40 KB, so
// that they go as single NAL units, STAP-A and FU-A.
std::vector<EsFrame> MakeFrames(int count) {
  demuxtest::Lcg rng(7);
  auto nal = [&](uint8_t header, uint32_t len) {
    Bytes n = {0, 0, 0, 1, header};
    for (uint32_t i = 1; i < len; ++i) n.push_back(static_cast<uint8_t>(rng.In(1, 255)));
    return n;
  };
  std::vector<EsFrame> frames(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    EsFrame& f = frames[static_cast<size_t>(i)];
    f.key = i % 25 == 0;
    if (f.key) {
      f.nals.push_back(nal(0x67, 14));
      f.nals.push_back(nal(0x68, 4));
      f.nals.push_back(nal(0x65, rng.In(20000, 40000)));
    } else {
      const uint32_t slices = rng.In(1, 3);
      for (uint32_t k = 0; k < slices; ++k) f.nals.push_back(nal(0x41, rng.In(2, 12000)));
    }
  }
  return frames;
}

Bytes Alaw(int i) { return Bytes(320, static_cast<uint8_t>(0xD5 ^ i)); }

Bytes CameraStream(const std::vector<EsFrame>& frames, uint32_t maxPacket) {
  packtest::Out out(4u << 20);
  packtest::RtpPacker rtp(maxPacket, 1280, 720);
  uint32_t pts = 0;
  for (size_t i = 0; i < frames.size(); ++i, pts += packtest::kFrame45k) {
    EXPECT_EQ(rtp.Video(out, frames[i], pts, static_cast<uint32_t>(i),
                        static_cast<uint32_t>(i % 25)),
              kPackOk);
    EXPECT_EQ(rtp.Audio(out, Alaw(static_cast<int>(i)), pts), kPackOk);
  }
  return demuxtest::CameraPrefixed(out.Bytes());
}

// Every packet's result, and the frames and audio put together from them.
struct Unpacked {
  std::vector<Bytes> results;  // result, marker, payload type, time stamp, output
  std::vector<Bytes> video;
  std::vector<Bytes> audio;
};

struct Cut {
  uint32_t ringSize;
  uint32_t maxPiece;
  uint32_t seed;
};

Unpacked Unpack(const Bytes& stream, const Cut& cut, bool fetchAhead) {
  demuxtest::Lcg rng(cut.seed);
  demuxtest::TestRing ring(cut.ringSize, kRtpMaxPacketLen, 4 * rng.In(0, cut.ringSize / 4 - 1));
  demuxtest::Unpacker u;
  Unpacked r;
  Bytes frame;
  int32_t pending = -1;
  auto take = [&](int32_t res) {
    const RtpPacket& k = u.pkt;
    Bytes rec = {static_cast<uint8_t>(res), static_cast<uint8_t>(k.marker),
                 static_cast<uint8_t>(k.payloadType), static_cast<uint8_t>(k.bPrivate),
                 static_cast<uint8_t>(k.timestamp >> 24), static_cast<uint8_t>(k.timestamp >> 16),
                 static_cast<uint8_t>(k.timestamp >> 8), static_cast<uint8_t>(k.timestamp)};
    if (res == kDemuxOk) rec.insert(rec.end(), k.out, k.out + k.outLen);
    r.results.push_back(std::move(rec));
    if (res != kDemuxOk || k.bPrivate) return;
    if (k.payloadType == k.audioPt) {
      r.audio.emplace_back(k.out, k.out + k.outLen);
    } else if (k.payloadType == k.videoPt) {
      frame.insert(frame.end(), k.out, k.out + k.outLen);
      if (k.marker) r.video.push_back(std::move(frame));
      if (k.marker) frame.clear();
    }
  };
  demuxtest::Pump(
      ring, stream, [&] { return rng.In(1, cut.maxPiece); },
      [&] { demuxtest::RunPackets(&ring.in, u, pending, take, fetchAhead); }, 0);
  return r;
}

TEST(RtpStream, WholeStreamCutAtOddPlacesUnpacksToThePackedUnits) {
  const std::vector<EsFrame> frames = MakeFrames(60);
  std::vector<Bytes> wantVideo, wantAudio;
  for (size_t i = 0; i < frames.size(); ++i) {
    Bytes au;
    for (const auto& n : frames[i].nals) au.insert(au.end(), n.begin(), n.end());
    wantVideo.push_back(std::move(au));
    wantAudio.push_back(Alaw(static_cast<int>(i)));
  }
  // Rings that wrap every few packets or every few frames; pieces from a byte to more
  // than a packet, or to more than the ring takes.
  const Cut cuts[] = {{20004, 997, 1}, {20004, 50000, 2}, {65536, 3001, 3}, {1u << 20, 65536, 4}};
  for (uint32_t maxPacket : {988u, 1400u, 7988u}) {
    const Bytes stream = CameraStream(frames, maxPacket);
    for (const Cut& cut : cuts) {
      SCOPED_TRACE(testing::Message() << "packets " << maxPacket << " ring " << cut.ringSize
                                      << " pieces " << cut.maxPiece);
      const Unpacked on = Unpack(stream, cut, true);
      EXPECT_TRUE(on.video == wantVideo) << on.video.size() << " frames";
      EXPECT_TRUE(on.audio == wantAudio) << on.audio.size() << " audio frames";
      const Unpacked off = Unpack(stream, cut, false);
      EXPECT_TRUE(on.results == off.results);
    }
  }
}

}  // namespace
