// The SPS timing rewrite, read back by the demultiplexers' own SPS parser.
#include "platform/h264_vui.h"

#include <gtest/gtest.h>

#include <vector>

#include "vdec/demux/h264_sps.h"
#include "venc/pack/byte_io.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct SpsShape {
  uint32_t profile;
  bool vui;          // with aspect ratio, video signal type and bitstream restriction
  bool timing;       // timing in the VUI: tick 1, scale 50
  bool scalingList;  // (profile 100) scaling matrices present
};

// An SPS NAL unit of 1920 x 1080 (1088 cropped by 8) with 4-byte start code and
// emulation prevention.
Bytes MakeSps(const SpsShape& s) {
  Bytes rbsp(64);
  pack::ByteWriter w(rbsp.data(), rbsp.size());
  {
    pack::BitWriter b(w);
    auto ue = [&](uint32_t v) {
      uint32_t len = 0;
      while ((v + 1) >> (len + 1)) ++len;
      b.Put(len, 0);
      b.Put(len + 1, v + 1);
    };
    b.Put(8, s.profile);
    b.Put(8, 0);
    b.Put(8, 40);
    ue(0);
    if (s.profile == 100) {
      ue(1);
      ue(0);
      ue(0);
      b.Put(1, 0);
      b.Put(1, s.scalingList);
      if (s.scalingList)
        for (int i = 0; i < 8; ++i) b.Put(1, 0);
    }
    ue(0);
    ue(0);
    ue(2);
    ue(1);
    b.Put(1, 0);
    ue(119);
    ue(67);
    b.Put(1, 1);
    b.Put(1, 1);
    b.Put(1, 1);  // cropping: 8 lines at the bottom
    ue(0);
    ue(0);
    ue(0);
    ue(4);
    b.Put(1, s.vui);
    if (s.vui) {
      b.Put(1, 1);  // extended sample aspect ratio
      b.Put(8, 255);
      b.Put(32, 0x00010001);
      b.Put(1, 0);
      b.Put(1, 1);  // video signal type with colour description
      b.Put(4, 5 << 1);
      b.Put(1, 1);
      b.Put(24, 0x010101);
      b.Put(1, 0);
      b.Put(1, s.timing);
      if (s.timing) {
        b.Put(32, 1);
        b.Put(32, 50);
        b.Put(1, 1);
      }
      b.Put(3, 0);  // no HRD, no picture structure
      b.Put(1, 1);  // bitstream restriction
      b.Put(1, 1);
      ue(0);
      ue(0);
      ue(16);
      ue(16);
      ue(0);
      ue(1);
    }
    b.Put(1, 1);
    b.Flush();
  }
  Bytes nal = {0, 0, 0, 1, 0x67};
  uint32_t zeros = 0;
  for (size_t i = 0; i < w.Pos(); ++i) {
    if (zeros >= 2 && rbsp[i] <= 3) {
      nal.push_back(3);
      zeros = 0;
    }
    nal.push_back(rbsp[i]);
    zeros = rbsp[i] == 0 ? zeros + 1 : 0;
  }
  return nal;
}

PicInfo Parse(const Bytes& nal) {
  PicInfo p{};
  EXPECT_EQ(H264_ParseSps(nal.data(), static_cast<uint32_t>(nal.size()), &p), 1);
  return p;
}

constexpr VENC_PARAM_H264_VUI_S k25Fps{1, 1800, 90000, 0};
constexpr VENC_PARAM_H264_VUI_S kOld{1, 1, 50, 1};  // the timing MakeSps writes

// The timing is what the VUI asks, the picture stays as it was, and a rewrite back to
// the old timing gives the original unit: no other bit moved.
TEST(H264Vui, TimingGoesInEverythingElseStays) {
  const SpsShape shapes[] = {{66, false, false, false}, {77, true, false, false}, {77, true, true, false},
                             {100, true, false, false}};
  for (const SpsShape& s : shapes) {
    SCOPED_TRACE(testing::Message() << "profile " << s.profile << " vui " << s.vui << " timing " << s.timing);
    const Bytes orig = MakeSps(s);
    Bytes nal = orig;
    ASSERT_TRUE(plat::SpsSetVuiTiming(&nal, k25Fps));
    const PicInfo before = Parse(orig), after = Parse(nal);
    EXPECT_FLOAT_EQ(after.rate, 25.0f);
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
    EXPECT_EQ(after.cropBottom, 8);
    EXPECT_EQ(after.refFrames, before.refFrames);
    if (s.timing) {
      ASSERT_TRUE(plat::SpsSetVuiTiming(&nal, kOld));
      EXPECT_EQ(nal, orig);
    }
  }
  // A tick with zero bytes in it needs emulation prevention, which the parser undoes.
  Bytes nal = MakeSps({77, true, true, false});
  ASSERT_TRUE(plat::SpsSetVuiTiming(&nal, {1, 0x100, 0x20000, 0}));
  EXPECT_FLOAT_EQ(Parse(nal).rate, 256.0f);
}

TEST(H264Vui, UnitsItCannotFollowAreLeftAsTheyWere) {
  const Bytes pps = {0, 0, 0, 1, 0x68, 0xCE, 0x3C, 0x80};
  Bytes scaled = MakeSps({100, true, false, true});
  Bytes cut = MakeSps({77, true, false, false});
  cut.resize(10);
  for (const Bytes& unit : {pps, scaled, cut, Bytes{0, 0, 0, 1, 0x67}}) {
    Bytes n = unit;
    EXPECT_FALSE(plat::SpsSetVuiTiming(&n, k25Fps));
    EXPECT_EQ(n, unit);
  }
}

}  // namespace
