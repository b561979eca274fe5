/*
 * Compares the decoder bit for bit with stored reference signals and probes the edges of its
 * interface. Dec creates one instance in a block of a chosen size and keeps the result code, so a
 * test can also examine a refused creation. The stream tests feed consecutive frames to one
 * instance, which makes them depend on state carried from frame to frame.
 */
#include "audio/codec/g726_dec.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "audio/codec/codec_test_util.h"

namespace {

struct Dec {
  explicit Dec(uint32_t rate, uint32_t frame = 0, uint32_t mem = kG726DecMemSize) : block(mem) {
    G726DecParam p{rate, frame};
    CodecMemTab m{block.base(), mem, 128};
    result = ZEV_G726DEC_Create(&p, &m, &h);
  }
  LibResult Decode(const uint8_t* in, uint32_t len, int16_t* out, uint32_t flags = 0) {
    // Cleared each time, so that inUsed and outLen can only come from this call.
    io = G726DecIo{};
    io.in = in;
    io.out = out;
    io.inLen = len;
    io.flags = flags;
    return ZEV_G726DEC_Decode(h, &io);
  }
  CodecBlock block;
  void* h = nullptr;
  LibResult result = 0;
  G726DecIo io{};
};

// The product is an int, so 20000 becomes 40000 and is then clamped to 32767.
int16_t Twice(int16_t sr) { return static_cast<int16_t>(std::clamp(2 * sr, -32768, 32767)); }

struct Stream {
  const char* name;
  uint32_t frame;
};

// Every vector stream at every rate decodes to twice the reference's
// reconstructed signal (saturated where that leaves 16 bits).
TEST(G726DecTest, VectorsDecodeBitExact) {
  for (const Stream& s : {Stream{"speech8k_tts", 320}, Stream{"tones8k", 320}, Stream{"random", 320},
                          Stream{"allcodes", 256}}) {
    for (uint32_t rate : {16000u, 24000u, 32000u, 40000u}) {
      const std::string base = std::string("g726/") + s.name + "." + std::to_string(rate);
      const std::vector<uint8_t> code = ReadBytes(base + ".g726");
      const std::vector<int16_t> sr = ReadPcm(base + ".sr.pcm");
      ASSERT_FALSE(code.empty()) << base;
      Dec d(rate, s.frame);
      ASSERT_EQ(d.result, kLibOk);
      // Exact without rounding, since both frame lengths are multiples of 8: 24000 with 256
      // samples gives 96 bytes.
      const uint32_t bytes = rate / 8000 * s.frame / 8;
      std::vector<int16_t> out(s.frame);
      size_t diffs = 0;
      for (size_t f = 0; (f + 1) * bytes <= code.size(); ++f) {
        ASSERT_EQ(d.Decode(code.data() + f * bytes, bytes, out.data()), kLibOk);
        ASSERT_EQ(d.io.inUsed, bytes);
        ASSERT_EQ(d.io.outLen, 2 * s.frame);
        // Counted rather than asserted, so a mismatch reports one total per stream instead of a
        // flood of samples.
        for (uint32_t i = 0; i < s.frame; ++i) diffs += out[i] != Twice(sr[f * s.frame + i]);
      }
      EXPECT_EQ(diffs, 0u) << base;
    }
  }
}

// The reset flag on frame 25 restarts from the initial state.
TEST(G726DecTest, ResetFlagRestartsTheState) {
  for (uint32_t rate : {16000u, 24000u, 32000u, 40000u}) {
    const std::string base = "g726/speech8k_tts." + std::to_string(rate);
    const std::vector<uint8_t> code = ReadBytes(base + ".g726");
    const std::vector<int16_t> sr = ReadPcm(base + ".reset25.sr.pcm");
    Dec d(rate);
    // 320 samples take 40 bytes per bit of code word, such as 120 at 24000.
    const uint32_t bytes = 40 * rate / 8000;
    int16_t out[320];
    size_t diffs = 0;
    for (uint32_t f = 0; f < 50; ++f) {
      ASSERT_EQ(d.Decode(code.data() + f * bytes, bytes, out, f == 25 ? kG726FlagReset : 0), kLibOk);
      // The first 25 frames only move the state away from its initial values; the reference file
      // starts at frame 25, hence the shifted index.
      if (f >= 25)
        for (uint32_t i = 0; i < 320; ++i) diffs += out[i] != Twice(sr[(f - 25) * 320 + i]);
    }
    EXPECT_EQ(diffs, 0u) << rate;
  }
}

TEST(G726DecTest, CreateChecksAndFrameSizes) {
  struct Case {
    uint32_t rate, frame, mem;
    LibResult result;
    uint32_t bytes;
  };
  // The byte counts show the rounding up: one 2-bit sample still takes a byte. Memory of 247 is
  // one byte below the request.
  for (const Case& c : {Case{32000, 0, 248, kLibOk, 160}, Case{24000, 100, 248, kLibOk, 38},
                        Case{40000, 320, 248, kLibOk, 200}, Case{16000, 1, 248, kLibOk, 1},
                        Case{8000, 0, 248, 0x80000007, 0}, Case{32000, 321, 248, 0x80000008, 0},
                        Case{32000, 0, 247, 0x80000009, 0}, Case{32000, 0, 119, 0x80000009, 0}}) {
    Dec d(c.rate, c.frame, c.mem);
    ASSERT_EQ(d.result, c.result) << c.rate << " " << c.frame << " " << c.mem;
    if (c.result != kLibOk) continue;
    std::vector<uint8_t> in(c.bytes, 0x5A);
    // Room for the largest frame plus one guard sample; the value 7 reveals any write.
    std::vector<int16_t> out(321, 7);
    // One byte short: nothing decoded, nothing written.
    EXPECT_EQ(d.Decode(in.data(), c.bytes - 1, out.data()), 2u);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t v) { return v == 7; }));
    EXPECT_EQ(d.Decode(in.data(), c.bytes, out.data()), kLibOk);
    EXPECT_EQ(d.io.inUsed, c.bytes);
    const uint32_t n = c.frame ? c.frame : 320;
    EXPECT_EQ(d.io.outLen, 2 * n);
    // The sample right after the frame must be untouched, also for frames shorter than 320.
    EXPECT_EQ(out[n], 7);
  }
}

TEST(G726DecTest, NullArgumentsAndVersion) {
  CodecMemTab m{};
  EXPECT_EQ(ZEV_G726DEC_GetMemSize(nullptr, nullptr), 0x80000000u);
  // A null parameter is accepted here because the request has the same size at every rate.
  EXPECT_EQ(ZEV_G726DEC_GetMemSize(nullptr, &m), kLibOk);
  EXPECT_EQ(m.size, 248u);
  EXPECT_EQ(m.alignment, 128u);
  EXPECT_EQ(m.base, nullptr);
  void* h = nullptr;
  G726DecParam p{32000, 0};
  EXPECT_EQ(ZEV_G726DEC_Create(&p, &m, &h), 0x80000000u);  // null base
  Dec d(32000);
  uint8_t in[160] = {};
  int16_t out[320];
  EXPECT_EQ(d.Decode(nullptr, 160, out), 0x80000000u);
  EXPECT_EQ(d.Decode(in, 160, nullptr), 0x80000000u);
  EXPECT_EQ(ZEV_G726DEC_Decode(nullptr, &d.io), 0x80000000u);
  EXPECT_EQ(ZEV_G726DEC_Decode(d.h, nullptr), 0x80000000u);
  EXPECT_EQ(ZEV_G726DEC_GetVersion(), 0x0129174Du);
}

}  // namespace
