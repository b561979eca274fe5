// G.711 against spandsp over every input and every code.
#include <gtest/gtest.h>
#include <spandsp.h>

#include "audio/codec/g711.h"

namespace {

TEST(G711InteropTest, EveryInputAndCodeAgainstReference) {
  int alawDiffs = 0, ulawOther = 0, ulawStepPoints = 0;
  for (int32_t v = -32768; v <= 32767; ++v) {
    const int16_t s = static_cast<int16_t>(v);
    uint8_t a = 0, u = 0;
    G711_Encode(1, 1, &s, &a);
    G711_Encode(0, 1, &s, &u);
    alawDiffs += a != linear_to_alaw(v);
    const uint8_t ref = linear_to_ulaw(v);
    if (u == ref) continue;
    // The reference folds negatives by negation, ours by ones' complement: at
    // the lower edge of each negative step ours lands one code higher.
    if (v < 0 && u == ref + 1)
      ++ulawStepPoints;
    else
      ++ulawOther;
  }
  EXPECT_EQ(alawDiffs, 0);
  EXPECT_EQ(ulawOther, 0);
  EXPECT_EQ(ulawStepPoints, 127);
  for (int c = 0; c < 256; ++c) {
    const uint8_t code = static_cast<uint8_t>(c);
    int16_t a = 0, u = 0;
    G711_Decode(1, 1, &a, &code);
    G711_Decode(0, 1, &u, &code);
    EXPECT_EQ(a, alaw_to_linear(code)) << c;
    EXPECT_EQ(u, ulaw_to_linear(code)) << c;
  }
}

}  // namespace
