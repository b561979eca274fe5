/*
 * Checks both CRC forms against a known value, on empty input and on data that carries its own
 * CRC.
 */
#include "venc/pack/crc32.h"

#include <gtest/gtest.h>

namespace {

TEST(Crc32, Mpeg2CheckValue) {
  const uint8_t digits[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(Crc32Mpeg2(digits, 9), 0x0376E6E7u);
  EXPECT_EQ(CalcCrc32(digits, 9), 0xE7E67603u);
}

// With length 0 the null pointer is not read, and all ones stay the same when byte-swapped.
TEST(Crc32, EmptyIsAllOnes) {
  EXPECT_EQ(Crc32Mpeg2(nullptr, 0), 0xFFFFFFFFu);
  EXPECT_EQ(CalcCrc32(nullptr, 0), 0xFFFFFFFFu);
}

TEST(Crc32, SectionWithItsCrcLeavesZero) {
  // A TS section followed by its CRC big-endian checks to 0 (13818-1 Annex A).
  uint8_t pat[16] = {0x00, 0xB0, 0x0D, 0x00, 0x00, 0xC1, 0x00, 0x00, 0x00, 0x01, 0xE0, 0x20};
  uint32_t c = Crc32Mpeg2(pat, 12);
  // High byte first, so each appended byte cancels the register's top byte.
  for (int i = 0; i < 4; ++i) pat[12 + i] = static_cast<uint8_t>(c >> (24 - 8 * i));
  EXPECT_EQ(Crc32Mpeg2(pat, 16), 0u);
}

}  // namespace
