/*
 * Drives the sample-rate converter through its public calls, from the memory request to the
 * converted signal. Rs performs the required order once: ask for the size, allocate the block,
 * create the instance, and reserve the announced output frame. The tests then push frames through
 * Run and judge the counts and the samples, allowing for the initial calls that only buffer.
 */
#include "audio/codec/resample.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/codec/codec_test_util.h"

namespace {

struct Rs {
  Rs(uint32_t mode, uint32_t frame, uint32_t in, uint32_t out) : p{mode, frame, in, out, 0, 0} {
    CodecMemTab m{};
    // A refused request leaves size at 0; the constructor still goes on to Creat, whose code ends
    // up in result.
    size = ZEV_Resample_GetMemSize(&p, &m) == 0 ? m.size : 0;
    block = std::make_unique<CodecBlock>(size);
    m.base = block->base();
    result = ZEV_Resample_Creat(&p, &m, &h);
    // One sample more than the announced largest frame, filled with a pattern that shows writes
    // past the count.
    out_.assign(p.outFrameBytes / 2 + 1, 0x7777);
  }
  LibResult Run(const int16_t* in) {
    // The count starts at 0 and a buffering call does not touch it, so it can be read after either
    // outcome.
    io = ResampleIo{in, out_.data(), 0};
    return ZEV_Resample_Process(h, &io);
  }
  ResampleParam p;
  uint32_t size = 0;
  std::unique_ptr<CodecBlock> block;
  void* h = nullptr;
  LibResult result = 0;
  ResampleIo io{};
  std::vector<int16_t> out_;
};

TEST(ResampleTest, MemoryRequestAndSizes) {
  struct Case {
    uint32_t mode, frame, in, out, size, outBytes;
  };
  // Each size is two bytes per history sample, three frames of 16-bit input and a 128-byte header.
  // For 48000 to 16000 the reach is 7 * 3 + 10 = 31 samples a side, so 62. Output frames add 10
  // spare samples: 160 + 10 = 170.
  for (const Case& c : {Case{0, 320, 8000, 16000, 2 * 20 + 6 * 320 + 128, 2 * 650},
                        Case{0, 640, 16000, 8000, 2 * 20 + 6 * 640 + 128, 2 * 330},
                        Case{1, 320, 8000, 16000, 2 * 34 + 6 * 320 + 128, 2 * 650},
                        Case{3, 480, 48000, 16000, 2 * 62 + 6 * 480 + 128, 2 * 170}}) {
    ResampleParam p{c.mode, c.frame, c.in, c.out, 0, 0};
    CodecMemTab m{};
    ASSERT_EQ(ZEV_Resample_GetMemSize(&p, &m), 0u);
    EXPECT_EQ(m.size, c.size) << c.mode << " " << c.in << "->" << c.out;
    EXPECT_EQ(m.alignment, 128u);
    EXPECT_EQ(p.inFrameBytes, 2 * c.frame);
    EXPECT_EQ(p.outFrameBytes, c.outBytes);
  }
  CodecMemTab m{};
  ResampleParam bad{5, 320, 8000, 16000, 0, 0};
  EXPECT_EQ(ZEV_Resample_GetMemSize(nullptr, &m), 0x80000005u);
  EXPECT_EQ(ZEV_Resample_GetMemSize(&bad, &m), 0x80000001u);
  EXPECT_EQ(ZEV_Resample_GetVersion(), 0x08601711u);
}

TEST(ResampleTest, CreateAndProcessErrors) {
  struct Case {
    uint32_t mode, frame, in, out;
    LibResult result;
  };
  // Each case breaks one parameter, and Creat refuses it before comparing the block size, so 4096
  // bytes serve them all.
  for (const Case& c : {Case{0, 0, 8000, 16000, 0x80000006}, Case{0, 320, 0, 16000, 0x80000002},
                        Case{0, 320, 8000, 0, 0x80000002}, Case{5, 320, 8000, 16000, 0x80000001}}) {
    ResampleParam p{c.mode, c.frame, c.in, c.out, 0, 0};
    CodecBlock block(4096);
    CodecMemTab m{block.base(), 4096, 128};
    void* h = nullptr;
    EXPECT_EQ(ZEV_Resample_Creat(&p, &m, &h), c.result) << c.mode << " " << c.frame << " " << c.in;
  }
  ResampleParam p{0, 320, 8000, 16000, 0, 0};
  CodecMemTab m{nullptr, 4096, 128};
  void* h = nullptr;
  EXPECT_EQ(ZEV_Resample_Creat(nullptr, &m, &h), 0x80000005u);
  EXPECT_EQ(ZEV_Resample_Creat(&p, &m, &h), 0x80000003u);
  CodecBlock small(1000);
  m = CodecMemTab{small.base(), 1000, 128};  // below the 2,088 bytes asked for
  EXPECT_EQ(ZEV_Resample_Creat(&p, &m, &h), 0x80000003u);

  Rs r(0, 320, 8000, 16000);
  ASSERT_EQ(r.result, 0u);
  std::vector<int16_t> in(320, 100);
  EXPECT_EQ(ZEV_Resample_Process(nullptr, &r.io), 0x80000007u);
  EXPECT_EQ(ZEV_Resample_Process(r.h, nullptr), 0x80000005u);
  // A null output is an error with no samples, not a success.
  ResampleIo io{in.data(), nullptr, 99};
  EXPECT_EQ(ZEV_Resample_Process(r.h, &io), 0x80000003u);
  EXPECT_EQ(io.outCount, 0u);
  uint8_t junk[256] = {};
  // The offset of 1 to 128 lands on a 128-byte boundary and leaves at least 128 bytes behind it.
  // The zeroed header lacks the magic number; just the error bit is checked, not the exact code.
  EXPECT_EQ(ZEV_Resample_Process(junk + 128 - reinterpret_cast<uintptr_t>(junk) % 128 % 128, &r.io) & 0x80000000u,
            0x80000000u);
}

// The first call buffers; then each call gives frame x ratio samples, and a
// constant stays that constant.
TEST(ResampleTest, FramesLagOneCallAndKeepConstants) {
  struct Case {
    uint32_t mode, frame, in, out, count;
  };
  for (const Case& c : {Case{0, 320, 8000, 16000, 640}, Case{0, 640, 16000, 8000, 320}, Case{1, 320, 8000, 16000, 640},
                        Case{2, 640, 16000, 8000, 320}, Case{3, 320, 8000, 16000, 640},
                        Case{4, 640, 16000, 8000, 320}}) {
    Rs r(c.mode, c.frame, c.in, c.out);
    ASSERT_EQ(r.result, 0u);
    std::vector<int16_t> in(c.frame, 1000);
    // One frame is not enough, because the filter also needs samples beyond the end of the frame
    // it converts.
    EXPECT_EQ(r.Run(in.data()), 1u) << c.mode;
    for (int call = 0; call < 4; ++call) {
      ASSERT_EQ(r.Run(in.data()), 0u) << c.mode;
      ASSERT_EQ(r.io.outCount, c.count) << c.mode;
      EXPECT_EQ(r.out_[c.count], 0x7777);  // nothing past the count
      if (call == 0) continue;  // the filters still see the zero history
      for (uint32_t i = 0; i < c.count; ++i) {
        // Linear weights add up to exactly 32768, so a constant comes back unchanged. The filter
        // modes use rounded coefficients and get a tolerance of 10.
        if (c.mode == 0)
          ASSERT_EQ(r.out_[i], 1000) << i;
        else
          ASSERT_NEAR(r.out_[i], 1000, 10) << c.mode << " " << i;
      }
    }
  }
}

// A tone inside the band keeps its amplitude and frequency, one lying above the
// output's band is suppressed by the bandlimited modes.
TEST(ResampleTest, TonesThroughEveryMode) {
  for (uint32_t mode = 0; mode <= 4; ++mode) {
    for (double hz : {500.0, 3800.0}) {
      Rs r(mode, 640, 16000, 8000);
      std::vector<int16_t> in(640), out;
      for (int call = 0; call < 20; ++call) {
        // The phase counts on across calls; restarting it each frame would put jumps into the
        // tone.
        for (int i = 0; i < 640; ++i)
          in[i] = static_cast<int16_t>(std::lround(10000 * std::sin(2 * M_PI * hz * (call * 640 + i) / 16000)));
        if (r.Run(in.data()) == 0) out.insert(out.end(), r.out_.begin(), r.out_.begin() + r.io.outCount);
      }
      double peak = 0;
      // Skips the first two output frames of 320 samples, where the filters start from zero
      // history.
      for (size_t i = 640; i < out.size(); ++i) peak = std::max(peak, std::fabs(double(out[i])));
      if (hz < 1000) {
        EXPECT_NEAR(peak, 10000, 300) << mode;
        // Output i at 8 kHz is input time 2i, one 640-sample frame late.
        const size_t i = 1000;
        // Input time 2000 is a zero crossing of the 500 Hz tone, so this tests timing: a shift by
        // one input sample would already give about 1950.
        EXPECT_NEAR(out[i], 10000 * std::sin(2 * M_PI * hz * (2.0 * i) / 16000), 400) << mode;
      } else if (mode > 0) {
        // Mode 0 is left out because at 2:1 it simply takes every second sample and attenuates
        // nothing.
        EXPECT_LT(peak, 2500) << mode;  // 3.8 kHz: near the 4 kHz edge, attenuated
      }
    }
  }
}

// Any ratio and frame length, also frames shorter than the kept history: the
// output stays within the announced frame size and keeps pace with the input.
TEST(ResampleTest, OddRatiosAndShortFrames) {
  struct Case {
    uint32_t mode, frame, in, out;
  };
  // Short frames need several calls before output starts: 5 samples at 48000 to 8000 have a reach
  // of 52, so the first 11 calls only buffer.
  for (const Case& c : {Case{0, 7, 8000, 16000}, Case{1, 20, 44100, 8000}, Case{4, 100, 8000, 44100},
                        Case{3, 160, 16000, 16000}, Case{2, 5, 48000, 8000}, Case{0, 441, 44100, 48000}}) {
    Rs r(c.mode, c.frame, c.in, c.out);
    ASSERT_EQ(r.result, 0u) << c.mode << " " << c.frame;
    std::vector<int16_t> in(c.frame);
    uint64_t produced = 0;
    const int calls = 200;
    for (int call = 0; call < calls; ++call) {
      // Unsigned wrap-around scatters the values repeatably, and the shift by 17 leaves 15 bits,
      // so the samples run from 0 to 32767.
      for (uint32_t i = 0; i < c.frame; ++i) in[i] = static_cast<int16_t>((call * c.frame + i) * 2654435761u >> 17);
      const LibResult res = r.Run(in.data());
      ASSERT_TRUE(res == 0 || res == 1) << c.mode << " " << c.frame;
      ASSERT_LE(r.io.outCount, r.p.outFrameBytes / 2);
      if (res == 0) produced += r.io.outCount;
    }
    const double want = static_cast<double>(calls) * c.frame * c.out / c.in;
    // Allows two frames plus 60 input samples, converted to the output rate, to be still held
    // back; the longest reach among these cases is 52.
    const double lag = (2.0 * c.frame + 60) * c.out / c.in + 2;
    EXPECT_NEAR(static_cast<double>(produced), want, lag) << c.mode << " " << c.in << "->" << c.out;
  }
}

}  // namespace
