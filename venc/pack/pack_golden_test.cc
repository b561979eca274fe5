// Whole-stream golden output of the PS muxer, the TS packer and the RTP packetizer: a
// fixed synthetic stream whose frame and NAL unit sizes sit on every boundary the
// packers cut at, packed the way the paths call them, must give the recorded length and
// CRC-32 byte for byte. A change that is meant to be about speed keeps these values.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "venc/pack/crc32.h"
#include "venc/pack/pack_drivers.h"

namespace {

using packtest::EsFrame;
using packtest::Nal;

// A NAL unit of n bytes (start code included) of the given type, its body from a
// xorshift generator.
Nal MakeNal(uint32_t n, uint8_t header, uint32_t& seed) {
  Nal u(n);
  u[3] = 1;
  u[4] = header;
  for (uint32_t i = 5; i < n; ++i) {
    seed ^= seed << 13;
    seed ^= seed >> 17;
    seed ^= seed << 5;
    u[i] = static_cast<uint8_t>(seed >> 24);
  }
  return u;
}

// Key frames: parameter sets and one IDR slice; other frames one or two slices. The
// sizes: a single TS packet, a packet one byte short, the 8,088-byte PES limit, and the
// single-packet and fragment limits of the three RTP packet sizes (976, 1,388 and 7,976
// bytes of room).
const std::vector<EsFrame>& Frames() {
  static const std::vector<EsFrame> frames = [] {
    struct Shape {
      bool key;
      std::vector<uint32_t> slices;
    };
    const Shape shapes[] = {
        {true, {20000}}, {false, {5}},     {false, {100, 176}}, {false, {344}},
        {false, {8073}}, {false, {8074}},  {false, {16146}},    {false, {980, 981}},
        {true, {2927}},  {false, {1392}},  {false, {1393}},     {false, {7980, 7981}},
        {false, {65536}}, {true, {150001}}, {false, {2928, 4161}},
    };
    uint32_t seed = 0x2545F491;
    std::vector<EsFrame> v;
    for (const Shape& s : shapes) {
      EsFrame f;
      f.key = s.key;
      if (s.key) {
        f.nals.push_back(MakeNal(14, 0x67, seed));
        f.nals.push_back(MakeNal(8, 0x68, seed));
      }
      for (uint32_t n : s.slices) f.nals.push_back(MakeNal(n, s.key ? 0x65 : 0x41, seed));
      v.push_back(f);
    }
    return v;
  }();
  return frames;
}

struct Golden {
  const char* name;
  size_t length;
  uint32_t crc;
};

void Check(const Golden& g, const packtest::Out& out) {
  EXPECT_EQ(out.used, g.length) << g.name;
  EXPECT_EQ(Crc32Mpeg2(out.buf.data(), out.used), g.crc) << g.name << std::hex << " crc 0x"
                                                          << Crc32Mpeg2(out.buf.data(), out.used);
}

uint32_t Pts(size_t i) { return static_cast<uint32_t>(i * packtest::kFrame45k + 12345); }

TEST(PackGolden, ProgramStream) {
  packtest::PsPacker ps(1280, 720, false);
  packtest::Out out(1u << 20);
  for (size_t i = 0; i < Frames().size(); ++i)
    ASSERT_EQ(ps.Video(out, Frames()[i], Pts(i), static_cast<uint32_t>(i)), kPackOk);
  Check({"ps", 300496, 0x6DD3CB98}, out);
}

// The frame handed over in one run, NAL unit by NAL unit, and cut into pieces at odd
// places with empty pieces between (as packs that wrap around the encoder's buffer).
TEST(PackGolden, TransportStreamHowEverTheFrameIsHandedOver) {
  enum Way { kOneRun, kByNal, kCut };
  for (Way way : {kOneRun, kByNal, kCut}) {
    packtest::TsPacker ts(true);
    packtest::Out out(1u << 20);
    uint32_t seed = 7;
    for (size_t i = 0; i < Frames().size(); ++i) {
      const EsFrame& fr = Frames()[i];
      if (way == kByNal) {
        ASSERT_EQ(ts.Video(out, fr, Pts(i)), kPackOk);
      } else {
        Nal run;
        for (const Nal& n : fr.nals) run.insert(run.end(), n.begin(), n.end());
        const auto n = static_cast<uint32_t>(run.size());
        if (way == kOneRun) {
          ASSERT_EQ(ts.Run(out, TS_FRAME_VIDEO, fr.key, run.data(), n, Pts(i)), kPackOk);
        } else {
          std::vector<TsPackPiece> pieces;
          for (uint32_t at = 0, k = 0; at < n; ++k) {
            const uint32_t len = std::min<uint32_t>(n - at, 1 + (k * 977 + i * 31) % 3001);
            pieces.push_back({run.data() + at, len});
            if (k % 3 == 0) pieces.push_back({nullptr, 0});
            at += len;
          }
          ASSERT_EQ(ts.Pieces(out, TS_FRAME_VIDEO, fr.key, pieces, Pts(i)), kPackOk);
        }
      }
      const Nal audio = MakeNal(i % 2 ? 320 : 100 + static_cast<uint32_t>(i), 0, seed);
      ASSERT_EQ(ts.Audio(out, audio, Pts(i)), kPackOk);
    }
    Check({"ts", 313208, 0x54F992BA}, out);
  }
}

// Video only and without the information packets: their descriptors are not the
// packetizer's hot path.
TEST(PackGolden, RtpBySize) {
  const Golden golden[] = {
      {"rtp988", 304984, 0xD1EA36EC}, {"rtp1400", 303312, 0x10A5AD8A}, {"rtp7988", 300176, 0xADC76AE0}};
  const uint32_t sizes[] = {988, 1400, 7988};
  for (size_t k = 0; k < 3; ++k) {
    packtest::RtpPacker rtp(sizes[k], 1280, 720);
    rtp.h->extEnable = 0;
    rtp.h->seq[0] = 0xFFF0;  // wraps within the stream
    packtest::Out out(1u << 20);
    uint32_t sinceKey = 0;
    for (size_t i = 0; i < Frames().size(); ++i) {
      sinceKey = Frames()[i].key ? 0 : sinceKey + 1;
      ASSERT_EQ(rtp.Video(out, Frames()[i], Pts(i), static_cast<uint32_t>(i), sinceKey), kPackOk);
    }
    Check(golden[k], out);
  }
}

}  // namespace
