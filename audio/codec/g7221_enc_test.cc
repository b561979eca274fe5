/*
 * Tests the encoder against stored reference bitstreams, then its creation checks, and last a
 * round trip through the decoder. Enc owns the block that its handle lives in, and a new one is
 * made for each stream because the encoder carries the previous frame between calls.
 */
#include "audio/codec/g7221_enc.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "audio/codec/codec_test_util.h"
#include "audio/codec/g7221_basop.h"
#include "audio/codec/g7221_dec.h"

namespace {

// The defaults describe a valid mono setup, so a test names only the value it wants to break.
struct Enc {
  explicit Enc(uint32_t rate, uint32_t mem = kG722EncMemSize, uint32_t sampleRate = 16000, uint32_t channels = 1)
      : block(mem) {
    G722EncParam p{sampleRate, channels, rate};
    CodecMemTab m{block.base(), mem, 128};
    result = ZEV_G722ENC_Create(&p, &m, &h);
  }
  CodecBlock block;
  void* h = nullptr;
  LibResult result = 0;
};

TEST(G722EncTest, VectorsEncodeBitExact) {
  for (const char* name : {"speech_tts", "sine1k_m6dbfs", "noise_fs", "noise_quiet", "chirp_m3dbfs"}) {
    const std::vector<int16_t> pcm = ReadPcm(std::string("g7221/") + name + ".pcm");
    ASSERT_FALSE(pcm.empty()) << name;
    for (uint32_t rate : {16000u, 24000u, 32000u}) {
      const std::string bit = std::string("g7221/") + name + "." + std::to_string(rate) + ".bit";
      const std::vector<uint8_t> want = ReadBytes(bit);
      Enc e(rate);
      ASSERT_EQ(e.result, kLibOk);
      // Bytes for two frames, for example 80 at 16000.
      const uint32_t call = rate / 200;
      std::vector<uint8_t> got(want.size());
      for (size_t c = 0; (c + 1) * 640 <= pcm.size(); ++c) {
        // A new io for each call starts outLen at zero; the encoder adds to it, so a reused one
        // would fail the length check below.
        G722EncIo io{pcm.data() + c * 640, got.data() + c * call, 0};
        ASSERT_EQ(ZEV_G722ENC_Encode(e.h, &io), kLibOk);
        ASSERT_EQ(io.outLen, call);
      }
      size_t frames = 0;
      // Compares frame by frame, so the failure tells how many frames differ. A frame is half a
      // call: 40 bytes at 16000.
      for (size_t f = 0; f < want.size() / (call / 2); ++f)
        frames += !std::equal(want.begin() + f * call / 2, want.begin() + (f + 1) * call / 2, got.begin() + f * call / 2);
      EXPECT_EQ(frames, 0u) << bit << " differing frames";
    }
  }
}

TEST(G722EncTest, CreateChecks) {
  struct Case {
    uint32_t rate, mem, sampleRate, channels;
    LibResult result;
  };
  // Each failing case has a single wrong value, so its code can only come from the check for that
  // value. 4543 is one byte short.
  for (const Case& c : {Case{16000, 4544, 16000, 1, kLibOk}, Case{8000, 4544, 16000, 1, 0x80000007},
                        Case{16000, 4544, 16000, 2, 0x80000003}, Case{16000, 4544, 8000, 1, 0x80000004},
                        Case{16000, 4543, 16000, 1, 0x80000009}}) {
    Enc e(c.rate, c.mem, c.sampleRate, c.channels);
    EXPECT_EQ(e.result, c.result) << c.rate << " " << c.mem << " " << c.sampleRate << " " << c.channels;
  }
  CodecMemTab m{};
  EXPECT_EQ(ZEV_G722ENC_GetMemSize(nullptr, &m), kLibOk);
  EXPECT_EQ(m.size, 4544u);
  EXPECT_EQ(m.alignment, 128u);
  uint32_t in = 0;
  EXPECT_EQ(ZEV_G722ENC_GetInFrameSize(&in), kLibOk);
  EXPECT_EQ(in, 1280u);
  G722EncParam p{16000, 1, 16000};
  void* h = nullptr;
  // GetMemSize left the base null, and all other arguments are valid.
  EXPECT_EQ(ZEV_G722ENC_Create(&p, &m, &h), 0x80000000u);  // null base
  EXPECT_EQ(ZEV_G722ENC_Encode(nullptr, nullptr), 0x80000000u);
}

// Silence round trip at 16 kbit/s: 80 bytes out, 640 samples back with clear low bits.
TEST(G722EncTest, SilenceRoundTrip) {
  Enc e(16000);
  const std::vector<int16_t> zero(640, 0);
  std::vector<uint8_t> code(80);
  G722EncIo io{zero.data(), code.data(), 0};
  ASSERT_EQ(ZEV_G722ENC_Encode(e.h, &io), kLibOk);
  EXPECT_EQ(io.outLen, 80u);
  // The decoder needs a block of its own, as both states are in use within this test.
  CodecBlock block(kG722DecMemSize);
  CodecMemTab m{block.base(), kG722DecMemSize, 128};
  G722DecParam p{16000};
  void* d = nullptr;
  ASSERT_EQ(ZEV_G722DEC_Create(&p, &m, &d), kLibOk);
  // Filled with ones, whose low bit is set, so any sample the decoder failed to write would break
  // the final check.
  std::vector<int16_t> out(640, 1);
  G722DecIo dio{code.data(), out.data(), 80, 0, 0};
  ASSERT_EQ(ZEV_G722DEC_Decode(d, &dio), kLibOk);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t s) { return (s & 3) == 0; }));
}

}  // namespace
