/*
 * Checks the decoder against stored reference streams, intact and damaged, and then its argument
 * handling and the fixed-point division. Dec owns the memory block and the handle made in it, and
 * DecodeDiffs drives one through a whole stream and counts the samples that differ. Since state
 * carries over between calls, each stream gets a new decoder.
 */
#include "audio/codec/g7221_dec.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "audio/codec/codec_test_util.h"
#include "audio/codec/g7221_basop.h"

namespace {

// The handle points into block, so both must live equally long. The default values are set before
// the constructor body runs, so Create's result and handle are what remain.
struct Dec {
  // A mem other than the default lets a test offer a block that is too small.
  explicit Dec(uint32_t rate, uint32_t mem = kG722DecMemSize) : block(mem) {
    G722DecParam p{rate};
    CodecMemTab m{block.base(), mem, 128};
    result = ZEV_G722DEC_Create(&p, &m, &h);
  }
  LibResult Decode(const uint8_t* in, uint32_t len, int16_t* out) {
    // Rebuilt for each call, so inUsed and outLen cannot be left over from an earlier one.
    io = G722DecIo{in, out, len, 0, 0};
    return ZEV_G722DEC_Decode(h, &io);
  }
  CodecBlock block;
  void* h = nullptr;
  LibResult result = 0;
  G722DecIo io{};
};

// Decodes a whole stream two frames a call; the number of differing samples.
size_t DecodeDiffs(const std::string& bit, const std::string& pcm, uint32_t rate) {
  const std::vector<uint8_t> in = ReadBytes("g7221/" + bit);
  const std::vector<int16_t> want = ReadPcm("g7221/" + pcm);
  EXPECT_FALSE(in.empty()) << bit;
  Dec d(rate);
  EXPECT_EQ(d.result, kLibOk);
  // Two 20 ms frames in bytes: 80 at 16000, 160 at 32000.
  const uint32_t call = rate / 200;
  std::vector<int16_t> out(640);
  size_t diffs = 0, first = SIZE_MAX;
  // Only whole calls are decoded; a shorter tail of the stream is ignored.
  for (size_t c = 0; (c + 1) * call <= in.size(); ++c) {
    EXPECT_EQ(d.Decode(in.data() + c * call, call, out.data()), kLibOk);
    EXPECT_EQ(d.io.inUsed, call);
    EXPECT_EQ(d.io.outLen, 1280u);
    for (size_t i = 0; i < 640; ++i)
      if (out[i] != want[c * 640 + i]) {
        ++diffs;
        first = std::min(first, c * 640 + i);
      }
  }
  // One failure per stream instead of one per sample. A first difference at sample 1290 lies in
  // call 2, at offset 10, because each call yields 640 samples.
  if (diffs) ADD_FAILURE() << bit << ": first difference at sample " << first;
  return diffs;
}

// Requires every sample to match, so a change in rounding or saturation shows up even when it
// could not be heard.
TEST(G722DecTest, VectorsDecodeBitExact) {
  for (const char* name : {"speech_tts", "sine1k_m6dbfs", "noise_fs", "noise_quiet", "chirp_m3dbfs"}) {
    for (uint32_t rate : {16000u, 24000u, 32000u}) {
      const std::string base = std::string(name) + "." + std::to_string(rate);
      EXPECT_EQ(DecodeDiffs(base + ".bit", base + ".dec.pcm", rate), 0u) << base;
    }
  }
}

// Damaged streams: running out of bits, every frame check and the repeat,
// then silence, of bad frames.
TEST(G722DecTest, DamagedStreamsDecodeAsTheReference) {
  for (const char* name : {"random", "speech_tts_biterr"}) {
    for (uint32_t rate : {16000u, 24000u, 32000u}) {
      const std::string base = std::string("corrupt/") + name + "." + std::to_string(rate);
      EXPECT_EQ(DecodeDiffs(base + ".bit", base + ".dec.pcm", rate), 0u) << base;
    }
  }
}

TEST(G722DecTest, CreateAndShortInput) {
  struct Case {
    uint32_t rate, mem;
    LibResult result;
  };
  // 4323 is one byte under the required size, which pins the boundary.
  for (const Case& c : {Case{16000, 4324, kLibOk}, Case{32000, 4324, kLibOk}, Case{16000, 4323, 0x80000009},
                        Case{40000, 4324, 0x80000007}})
    EXPECT_EQ(Dec(c.rate, c.mem).result, c.result) << c.rate << " " << c.mem;
  CodecMemTab m{};
  EXPECT_EQ(ZEV_G722DEC_GetMemSize(nullptr, nullptr), 0x80000000u);
  EXPECT_EQ(ZEV_G722DEC_GetMemSize(nullptr, &m), kLibOk);
  EXPECT_EQ(m.size, 4324u);
  EXPECT_EQ(m.alignment, 128u);
  G722DecParam p{16000};
  void* h = nullptr;
  // m still has the size set by GetMemSize, so the size and rate checks pass and the null base
  // alone decides the result.
  EXPECT_EQ(ZEV_G722DEC_Create(&p, &m, &h), 0u);  // null base: nothing created
  EXPECT_EQ(h, nullptr);

  Dec d(16000);
  std::vector<uint8_t> in(80, 0xFF);
  // 5 can never be decoder output, which has its two low bits clear, so surviving fives prove that
  // nothing was written.
  std::vector<int16_t> out(640, 5);
  EXPECT_EQ(d.Decode(in.data(), 79, out.data()), 2u);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t v) { return v == 5; }));
  EXPECT_EQ(d.Decode(nullptr, 80, out.data()), 0x80000000u);
  EXPECT_EQ(d.Decode(in.data(), 80, nullptr), 0x80000000u);
  EXPECT_EQ(ZEV_G722DEC_Decode(nullptr, &d.io), 0x80000000u);
  EXPECT_EQ(ZEV_G722DEC_GetVersion(), 0x0820174Du);
}

// The division operator outside its domain says so and returns a bounded value.
TEST(G722DecTest, DivisionOutsideItsDomain) {
  // Quotients are fractions of 32768: 1/2 gives 16384, while 3/3 would need 32768 and is held at
  // 32767.
  struct Case {
    int16_t a, b, q;
    const char* message;
  };
  for (const Case& c : {Case{1, 2, 16384, ""}, Case{3, 3, 32767, ""}, Case{0, 5, 0, ""},
                        Case{5, 3, 32767, "Division Error var1=5  var2=3\n"},
                        Case{-1, 3, 0, "Division Error var1=-1  var2=3\n"},
                        Case{4, 0, 0, "Division by 0, Fatal error \n"}}) {
    // Capture starts anew for each case so that one message cannot leak into the next comparison.
    testing::internal::CaptureStdout();
    EXPECT_EQ(g7221::div_s(c.a, c.b), c.q) << c.a << "/" << c.b;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.message);
  }
}

}  // namespace
