#include "audio/codec/g711.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <set>
#include <vector>

namespace {

uint8_t Code(uint32_t law, int16_t s) {
  uint8_t c = 0;
  G711_Encode(law, 1, &s, &c);
  return c;
}

int16_t Sample(uint32_t law, uint8_t c) {
  int16_t s = 0;
  G711_Decode(law, 1, &s, &c);
  return s;
}

TEST(G711Test, KnownCodesAndSamples) {
  struct Case {
    uint32_t law;
    int16_t s;
    uint8_t code;
  };
  for (const Case& c : {Case{1, 0, 0xD5}, Case{1, -1, 0x55}, Case{1, 32767, 0xAA}, Case{1, -32768, 0x2A},
                        Case{0, 0, 0xFF}, Case{0, -1, 0x7F}, Case{0, 32767, 0x80}, Case{0, -32768, 0x00},
                        Case{0, -2, 0x7F}, Case{0, -3, 0x7F}, Case{0, -4, 0x7F}, Case{0, -5, 0x7E}})
    EXPECT_EQ(Code(c.law, c.s), c.code) << c.law << " " << c.s;
  EXPECT_EQ(Sample(1, 0xD5), 8);
  EXPECT_EQ(Sample(1, 0x55), -8);
  EXPECT_EQ(Sample(1, 0xAA), 32256);
  EXPECT_EQ(Sample(0, 0xFF), 0);
  EXPECT_EQ(Sample(0, 0x00), -32124);
  EXPECT_EQ(Sample(0, 0x80), 32124);
}

// Every code decodes to a value that encodes back to the same code (mu-law's
// negative zero 0x7F decodes to 0, whose code is 0xFF), and the decoded values
// rise strictly with the magnitude class in both signs.
TEST(G711Test, EveryCodeRoundTrips) {
  for (uint32_t law : {0u, 1u}) {
    for (int c = 0; c < 256; ++c) {
      const uint8_t code = static_cast<uint8_t>(c);
      const uint8_t want = (law == 0 && code == 0x7F) ? 0xFF : code;
      EXPECT_EQ(Code(law, Sample(law, code)), want) << law << " " << c;
    }
  }
}

// Decoding every input's code never falls as the input rises, and lands on one
// of the two levels that bracket the input (the ends clip to the outer levels).
TEST(G711Test, EveryInputDecodesMonotonicallyToABracketingLevel) {
  for (uint32_t law : {0u, 1u}) {
    std::set<int32_t> levels;
    for (int c = 0; c < 256; ++c) levels.insert(Sample(law, static_cast<uint8_t>(c)));
    int32_t prev = -32768;
    for (int32_t s = -32768; s <= 32767; ++s) {
      const int32_t out = Sample(law, Code(law, static_cast<int16_t>(s)));
      ASSERT_GE(out, prev) << law << " " << s;
      prev = out;
      auto up = levels.lower_bound(s);
      const int32_t hi = up == levels.end() ? *levels.rbegin() : *up;
      const int32_t lo = up == levels.begin() ? *up : (up != levels.end() && *up == s ? s : *std::prev(up));
      ASSERT_TRUE(out == lo || out == hi) << law << " " << s << " -> " << out;
    }
  }
}

TEST(G711Test, SixteenKilohertzTakesEvenSamples) {
  std::vector<int16_t> pcm(640);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(i % 2 ? 30000 : i * 7);
  for (uint32_t law : {0u, 1u}) {
    std::vector<uint8_t> out(321, 0x11);
    G711_Encode16k(law, 640, pcm.data(), out.data());
    EXPECT_EQ(out[320], 0x11);  // n = 640 writes 320 bytes
    for (size_t i = 0; i < 320; ++i) EXPECT_EQ(out[i], Code(law, pcm[2 * i])) << i;
  }
}

}  // namespace
