/*
 * Checks the volume control through its public calls: the gain table against its formula, the
 * parameter and record checks, and the samples that come out. The Vol helper owns the memory
 * block, the handle and the parameters, so a test can set a volume and run frames while the gain
 * state carries on between runs. Expected samples are worked out with the same integer division as
 * the code, so they match exactly.
 */
#include "audio/codec/volume.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/codec/codec_test_util.h"

namespace {

// The handle points into block, so the two must live equally long. Creation does not assert; its
// code is left in result for the test to check.
struct Vol {
  explicit Vol(uint32_t frame = 128, uint32_t rate = 8000) : p{1, rate, frame, 16, {}, nullptr}, block(32) {
    MemTab m{32, 128, block.base()};
    result = ZEVVA_Create(&p, &m, &h);
  }
  LibResult Set(uint32_t volume) {
    const uint32_t rec[2] = {1, volume};
    return ZEVVA_SetCongfig(h, kVolumeKeyVolume, rec, sizeof rec);
  }
  uint32_t Volume() {
    // The first word must be 1 on the way in too, or GetConfig refuses the record before filling
    // in the volume.
    uint32_t rec[2] = {1, 0};
    EXPECT_EQ(ZEVVA_GetConfig(h, kVolumeKeyVolume, rec, sizeof rec), kLibOk);
    return rec[1];
  }
  std::vector<int16_t> Run(const std::vector<int16_t>& in) {
    // The frame length follows the input, so one Vol can run frames of different sizes. The return
    // code goes to result, since the samples are what is returned.
    p.samplesPerFrame = static_cast<uint32_t>(in.size());
    p.input = in.data();
    std::vector<int16_t> out(in.size());
    result = ZEVVA_Process(h, &p, 0, 0, out.data(), static_cast<uint32_t>(2 * out.size()));
    return out;
  }
  VolumeParam p;
  CodecBlock block;
  void* h = nullptr;
  LibResult result = 0;
};

TEST(VolumeTest, GainTable) {
  // The small addend keeps a value that should be whole, such as 1,000 at volume 100, from being
  // floored to 999 by a rounding error.
  for (int v = 1; v <= 100; ++v)
    EXPECT_EQ(IAD_VOLCTRL_GAIN[v - 1], static_cast<int16_t>(std::floor(100 * std::pow(10.0L, (v - 50) / 50.0L) + 1e-9L)))
        << v;
  EXPECT_EQ(IAD_VOLCTRL_GAIN[0], 10);
  EXPECT_EQ(IAD_VOLCTRL_GAIN[24], 31);
  EXPECT_EQ(IAD_VOLCTRL_GAIN[49], 100);
  EXPECT_EQ(IAD_VOLCTRL_GAIN[74], 316);
  EXPECT_EQ(IAD_VOLCTRL_GAIN[99], 1000);
}

TEST(VolumeTest, ParametersAndConfig) {
  struct Case {
    uint32_t channels, rate, frame, bits;
    LibResult result;
  };
  // The two accepted cases sit on the limits; the refused ones are one step outside a limit or
  // have a wrong channel or bit count.
  for (const Case& c : {Case{1, 8000, 80, 16, kLibOk}, Case{1, 48000, 4096, 16, kLibOk},
                        Case{2, 8000, 160, 16, 0x8000001D}, Case{1, 7999, 160, 16, 0x8000001D},
                        Case{1, 48001, 160, 16, 0x8000001D}, Case{1, 8000, 79, 16, 0x8000001D},
                        Case{1, 8000, 4097, 16, 0x8000001D}, Case{1, 8000, 160, 8, 0x8000001D}}) {
    VolumeParam p{c.channels, c.rate, c.frame, c.bits, {}, nullptr};
    MemTab m{};
    EXPECT_EQ(ZEVVA_GetMemSize(&p, &m), c.result) << c.rate << " " << c.frame;
    if (c.result == kLibOk) {
      EXPECT_EQ(m.size, 32u);
    }
  }
  Vol v;
  ASSERT_EQ(v.result, kLibOk);
  EXPECT_EQ(v.Volume(), 50u);
  EXPECT_EQ(v.Set(0), 0x80000003u);
  EXPECT_EQ(v.Set(101), 0x80000003u);
  EXPECT_EQ(v.Volume(), 50u);  // kept
  EXPECT_EQ(v.Set(75), kLibOk);
  EXPECT_EQ(v.Volume(), 75u);
  const uint32_t bad[2] = {2, 60};
  // Three separate refusals: a first word other than 1, an unknown key and a short length. The
  // null handle below is reported before the record is looked at.
  EXPECT_EQ(ZEVVA_SetCongfig(v.h, 2, bad, 8), 0x80000003u);
  EXPECT_EQ(ZEVVA_SetCongfig(v.h, 3, bad, 8), 0x80000003u);
  EXPECT_EQ(ZEVVA_SetCongfig(v.h, 2, bad, 4), 0x80000003u);
  EXPECT_EQ(ZEVVA_SetCongfig(nullptr, 2, bad, 8), 0x80000002u);
  uint32_t version = 0;
  EXPECT_EQ(ZEVVA_GetConfig(v.h, kVolumeKeyVersion, &version, 4), kLibOk);
  EXPECT_EQ(version, 0x04001ABBu);
  EXPECT_EQ(ZEVVA_GetVersion(), 0x04001ABBu);

  // Blocks: wrong size, null base.
  VolumeParam p{1, 8000, 160, 16, {}, nullptr};
  CodecBlock block(64);
  void* h = nullptr;
  // One byte short of the required 32, which is refused before the state is placed.
  MemTab m{31, 128, block.base()};
  EXPECT_EQ(ZEVVA_Create(&p, &m, &h), 0x80000001u);
  m = MemTab{32, 128, static_cast<uint8_t*>(block.base()) + 20};  // aligned state would run past the block
  EXPECT_EQ(ZEVVA_Create(&p, &m, &h), 0x80000001u);
  m = MemTab{32, 128, nullptr};
  EXPECT_EQ(ZEVVA_Create(&p, &m, &h), 0x80000002u);
}

TEST(VolumeTest, ProcessChecks) {
  Vol v;
  std::vector<int16_t> in(160, 100), out(160, 9);
  v.p.input = in.data();
  struct Case {
    uint32_t frame, outBytes;
    LibResult result;
    bool zeroed;
  };
  // The 9s show whether output was touched. 160 samples need 320 bytes, so 319 fails before
  // clearing, as does a frame of 79; a frame of 100 is cleared first and then refused.
  for (const Case& c : {Case{160, 319, 0x80000001, false}, Case{79, 320, 0x8000001D, false},
                        Case{100, 320, 0x80000003, true}}) {
    std::fill(out.begin(), out.end(), 9);
    v.p.samplesPerFrame = c.frame;
    EXPECT_EQ(ZEVVA_Process(v.h, &v.p, 0, 0, out.data(), c.outBytes), c.result) << c.frame;
    EXPECT_EQ(out[0], c.zeroed ? 0 : 9) << c.frame;
  }
  EXPECT_EQ(ZEVVA_Process(v.h, &v.p, 0, 0, nullptr, 320), 0x80000002u);
  v.p.input = nullptr;
  EXPECT_EQ(ZEVVA_Process(v.h, &v.p, 0, 0, out.data(), 320), 0x80000002u);
}

TEST(VolumeTest, UnityPassesThroughExceptFullNegativeScale) {
  Vol v;
  std::vector<int16_t> in(256);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<int16_t>(i * 97 % 60000 - 30000);
  EXPECT_EQ(v.Run(in), in);
  in[200] = -32768;  // second block: limit 3,276,700 / 32,768 = 99
  const std::vector<int16_t> out = v.Run(in);
  ASSERT_EQ(v.result, kLibOk);
  for (int k = 0; k < 128; ++k) EXPECT_EQ(out[k], in[k]);
  // Starts at the sixth sample: the change of -1 times k / 5 truncates to 0 for k up to 4, so
  // those samples still have gain 100.
  for (int k = 128 + 5; k < 256; ++k) EXPECT_EQ(out[k], in[k] * 99 / 100) << k;
}

TEST(VolumeTest, RampsThreeHundredthsPerBlockAndLimitsPeaks) {
  Vol v(1024);
  ASSERT_EQ(v.Set(100), kLibOk);
  const std::vector<int16_t> in(1024, 1000);
  const std::vector<int16_t> out = v.Run(in);
  // Looks at the last sample of each block, when the step is complete: 1,030 after the first
  // block, 1,240 after the eighth.
  for (int b = 0; b < 8; ++b) EXPECT_EQ(out[b * 128 + 127], 1000 * (100 + 3 * (b + 1)) / 100) << b;

  // A block peaking at 16,384 limits the gain to 199 hundredths.
  std::vector<int16_t> loud(128, 1000);
  loud[64] = 16384;
  Vol w;
  ASSERT_EQ(w.Set(100), kLibOk);
  // 300 blocks cover the way from 100 to 1,000 in steps of 3. The input of 10 is too quiet to be
  // limited.
  for (int i = 0; i < 400; ++i) w.Run(std::vector<int16_t>(128, 10));  // ramp far above 199
  const std::vector<int16_t> o = w.Run(loud);
  EXPECT_EQ(o[64], 16384 * 199 / 100);
  EXPECT_EQ(o[127], 1000 * 199 / 100);
}

}  // namespace
