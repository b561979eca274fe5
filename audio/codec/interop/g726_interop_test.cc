// G.726 decoding against spandsp (MSB-first packing): ours is the reference / 2
// wherever the reference's 16-bit output has not wrapped.
#include <gtest/gtest.h>
#include <spandsp.h>

#include <vector>

#include "audio/codec/codec_test_util.h"
#include "audio/codec/g726_dec.h"

namespace {

// The reference decodes the stream in a single call while ours goes frame by frame, so state lost
// between frames would show up as differences.
TEST(G726InteropTest, HalfTheReferenceAtEveryRate) {
  for (uint32_t rate : {16000u, 24000u, 32000u, 40000u}) {
    for (const char* name : {"speech8k_tts", "tones8k"}) {
      const std::vector<uint8_t> code = ReadBytes(std::string("g726/") + name + "." + std::to_string(rate) + ".g726");
      ASSERT_FALSE(code.empty());
      g726_state_t* ref = g726_init(nullptr, static_cast<int>(rate), G726_ENCODING_LINEAR, G726_PACKING_LEFT);
      // More than enough room: even 2-bit codes yield only 4 samples per byte.
      std::vector<int16_t> want(code.size() * 8);
      const int n = g726_decode(ref, want.data(), code.data(), static_cast<int>(code.size()));
      g726_free(ref);
      CodecBlock block(kG726DecMemSize);
      CodecMemTab m{block.base(), kG726DecMemSize, 128};
      G726DecParam p{rate, 0};
      void* h = nullptr;
      ASSERT_EQ(ZEV_G726DEC_Create(&p, &m, &h), kLibOk);
      const uint32_t bytes = 40 * rate / 8000;
      std::vector<int16_t> got(code.size() / bytes * 320);
      for (size_t f = 0; f < code.size() / bytes; ++f) {
        G726DecIo io{};
        io.in = code.data() + f * bytes;
        io.out = got.data() + f * 320;
        io.inLen = bytes;
        ASSERT_EQ(ZEV_G726DEC_Decode(h, &io), kLibOk);
      }
      // Holds only if the stream is a whole number of 320-sample frames, as ours skips a partial
      // one.
      ASSERT_EQ(static_cast<size_t>(n), got.size());
      int diffs = 0, wrapped = 0;
      for (size_t i = 0; i < got.size(); ++i) {
        // A reference value that wrapped gives a sign opposite to ours.
        if ((got[i] > 16383 || got[i] < -16384)) {
          // Beyond this range twice our value leaves 16 bits: 16384 would need 32768.
          ++wrapped;
          continue;
        }
        diffs += got[i] != want[i] / 2;
      }
      EXPECT_EQ(diffs, 0) << name << " " << rate;
      // Bounds the skipped samples, so that the exclusion cannot hide a decoder that is wrong at
      // many loud samples.
      EXPECT_LE(wrapped, 4) << name << " " << rate;
    }
  }
}

}  // namespace
