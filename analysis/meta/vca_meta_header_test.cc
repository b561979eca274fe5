/*
 * Compares the header bytes of both variants with fixed expectations, then runs the prefix rewrite
 * on packets built in the packer's length-first form, covering good input, refusals and an empty
 * buffer.
 */
#include "analysis/meta/vca_meta_header.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(VcaMetaHeader, BothVariants) {
  // The length field is record_len / 4 + 2: 24 gives 8, 3952 gives 990 (0x03DE), and an empty
  // record still gives 2.
  struct Case {
    VcaMetaVariant variant;
    uint8_t kind;
    uint32_t len;
    uint32_t word;
    Bytes want;
  } cases[] = {
      {VcaMetaVariant::kRtp, kVcaMetaTargets, 24, 0xA1B2C3D4,
       {0x00, 0x05, 0x00, 0x08, 0x00, 0x01, 0x00, 0xA1, 0xB2, 0xFF, 0xC3, 0xD4}},
      {VcaMetaVariant::kPs, kVcaMetaRules, 24, 0xA1B2C3D4,
       {0x00, 0x05, 0x00, 0x08, 0x00, 0x03, 0x11, 0xA1, 0xB2, 0x11, 0xC3, 0xD4}},
      {VcaMetaVariant::kRtp, kVcaMetaAlert, 3952, 0,
       {0x00, 0x05, 0x03, 0xDE, 0x00, 0x02, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00}},
      {VcaMetaVariant::kPs, kVcaMetaAlertList, 0, 7,
       {0x00, 0x05, 0x00, 0x02, 0x00, 0x05, 0x11, 0x00, 0x00, 0x11, 0x00, 0x07}},
  };
  for (const Case& c : cases) {
    // Four spare bytes of 0xEE show whether the writer goes past byte 11.
    Bytes out(kVcaMetaHeaderSize + 4, 0xEE);
    WriteVcaMetaHeader(out.data(), c.variant, c.kind, c.len, c.word);
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 12), c.want) << c.len;
    EXPECT_EQ(out[12], 0xEE);
  }
}

Bytes Packet(uint32_t len, uint8_t fill) {
  Bytes p = {static_cast<uint8_t>(len >> 24), static_cast<uint8_t>(len >> 16),
             static_cast<uint8_t>(len >> 8), static_cast<uint8_t>(len)};
  p.insert(p.end(), len, fill);
  return p;
}

TEST(VcaMetaRtpPrefix, RewritesEachPacket) {
  Bytes buf = Packet(96, 0xAA);
  Bytes second = Packet(40, 0xBB);
  buf.insert(buf.end(), second.begin(), second.end());
  // The packets take 100 and 44 bytes with their prefixes, 144 together; those sizes reappear as
  // 0x64 and 0x2C.
  ASSERT_EQ(RewriteMetaRtpPrefixes(buf.data(), buf.size(), 2), 144);
  EXPECT_EQ(Bytes(buf.begin(), buf.begin() + 4), (Bytes{0x03, 0x00, 0x64, 0x00}));
  EXPECT_EQ(Bytes(buf.begin() + 100, buf.begin() + 104), (Bytes{0x03, 0x00, 0x2C, 0x00}));
  EXPECT_EQ(buf[104], 0xBB);
}

TEST(VcaMetaRtpPrefix, RefusesPrefixesPastTheBytes) {
  Bytes cut = Packet(96, 0xAA);
  // The prefix still claims 96 bytes, but 95 follow.
  cut.pop_back();
  struct Case {
    const char* name;
    Bytes buf;
    uint32_t packets;
  } cases[] = {
      {"length past the end", cut, 1},
      {"more packets than bytes", Packet(8, 0xAA), 2},
      {"short prefix", Bytes{0, 0}, 1},
      {"length past 16 bits", Packet(0xFFFC, 0), 1},
  };
  // Packet(8) is used up after one packet, leaving no bytes for a second prefix; 0xFFFC + 4 is
  // 0x10000, one more than 16 bits hold.
  for (Case& c : cases) {
    Bytes b = c.buf;
    EXPECT_EQ(RewriteMetaRtpPrefixes(b.data(), b.size(), c.packets), -1) << c.name;
  }
  Bytes none;
  // With no packets the loop never reads the buffer, so a null pointer is fine here.
  EXPECT_EQ(RewriteMetaRtpPrefixes(none.data(), 0, 0), 0);
}

}  // namespace
