#include "host/font_layout.h"

#include <gtest/gtest.h>

#include <fstream>

#include "host/text_util.h"

namespace {

constexpr const char* kUnifontHex = "/usr/share/unifont/unifont.hex";

// Glyphs as the .hex file writes them, for the layout tests.
const char kHex[] =
    "0041:0000000018242442427E424242420000\n"
    "00B0:00000000182424180000000000000000\n"
    "00E9:00000C3000003C42427E4040423C0000\n"
    "0001:AAAA00018000000180004A51EA505A51C99E0001800000018000000180005555\n"  // wide: not an ASCII glyph
    "554A:00000EFCEA08AA08AAE8AAA8ACA8AAA8AAA8AAA8EAE8AAA80C08080808280810\n"
    "FF21:000000000000000003C00C300C30300C300C3FFC300C300C300C300C00000000\n"
    "not a glyph line\n"
    "0042:12\n";

std::vector<uint8_t> Bytes(const char* hex) {
  std::vector<uint8_t> b;
  for (size_t i = 0; hex[i] && hex[i + 1]; i += 2) b.push_back(static_cast<uint8_t>(std::stoi(std::string(hex + i, 2), nullptr, 16)));
  return b;
}

std::vector<uint8_t> Slice(const std::vector<uint8_t>& v, size_t off, size_t len) {
  return std::vector<uint8_t>(v.begin() + static_cast<std::ptrdiff_t>(off), v.begin() + static_cast<std::ptrdiff_t>(off + len));
}

TEST(Unifont, ParsesNarrowAndWideGlyphsAndCountsBadLines) {
  UnifontGlyphs g;
  uint32_t bad = 0;
  ParseUnifontHex(kHex, &g, &bad);
  EXPECT_EQ(bad, 2u);
  ASSERT_EQ(g.count(0x41), 1u);
  EXPECT_EQ(g[0x41].width, 8);
  EXPECT_EQ(g[0x41].rows, Bytes("0000000018242442427E424242420000"));
  EXPECT_EQ(g[0x554A].width, 16);
  std::set<uint32_t> only = {0x41};
  UnifontGlyphs some;
  ParseUnifontHex(kHex, &some, nullptr, &only);
  EXPECT_EQ(some.size(), 1u);
}

TEST(Gb2312GlyphOffset, RowsOf94Cells) {
  EXPECT_EQ(Gb2312GlyphOffset(0xA1, 0xA1), 0);
  EXPECT_EQ(Gb2312GlyphOffset(0xA1, 0xA2), 32);
  EXPECT_EQ(Gb2312GlyphOffset(0xA2, 0xA1), 94 * 32);
  EXPECT_EQ(Gb2312GlyphOffset(0xB0, 0xA1), (15 * 94) * 32);
  EXPECT_EQ(Gb2312GlyphOffset(0xF7, 0xFE), (86 * 94 + 93) * 32);
  EXPECT_EQ(Gb2312GlyphOffset(0xA0, 0xA1), -1);
  EXPECT_EQ(Gb2312GlyphOffset(0xA1, 0xFF), -1);
  EXPECT_LE(Gb2312GlyphOffset(0xF7, 0xFE) + 32, static_cast<int32_t>(slave_init::kFontAreaLen));
}

TEST(OsdFonts, GlyphsLandWhereTheChipLooksThemUp) {
  UnifontGlyphs g;
  ParseUnifontHex(kHex, &g, nullptr);
  OsdFonts f;
  std::string err;
  ASSERT_EQ(LayOutOsdFonts(g, &f, &err), 0) << err;
  ASSERT_EQ(f.ascii.size(), 4096u);
  ASSERT_EQ(f.gb2312.size(), 264376u);
  // ASCII: glyph of code c at 16 x c; Latin-1 codes take their Unicode glyph.
  EXPECT_EQ(Slice(f.ascii, 16 * 0x41, 16), Bytes("0000000018242442427E424242420000"));
  EXPECT_EQ(Slice(f.ascii, 16 * 0xE9, 16), Bytes("00000C3000003C42427E4040423C0000"));
  EXPECT_EQ(Slice(f.ascii, 16 * 0x01, 16), std::vector<uint8_t>(16, 0));  // a wide glyph is no 8x16 glyph
  EXPECT_EQ(f.asciiGlyphs, 3u);
  // GB2312 0xB0A1 is U+554A, 0xA3C1 the full-width A (U+FF21).
  EXPECT_EQ(Slice(f.gb2312, Gb2312GlyphOffset(0xB0, 0xA1), 32),
            Bytes("00000EFCEA08AA08AAE8AAA8ACA8AAA8AAA8AAA8EAE8AAA80C08080808280810"));
  EXPECT_EQ(Slice(f.gb2312, Gb2312GlyphOffset(0xA3, 0xC1), 32),
            Bytes("000000000000000003C00C300C30300C300C3FFC300C300C300C300C00000000"));
  // 0xA1E3 is the degree sign, a narrow glyph: centred in its 16x16 cell.
  EXPECT_EQ(Slice(f.gb2312, Gb2312GlyphOffset(0xA1, 0xE3), 32),
            Bytes("0000000000000000018002400240018000000000000000000000000000000000"));
  EXPECT_EQ(f.gbGlyphs, 4u);  // the three above and 0xA8A6, the pinyin e with acute (U+00E9)
}

// The real glyph file, as the host reads it at run time.
TEST(OsdFonts, FromTheInstalledUnifont) {
  if (!std::ifstream(kUnifontHex)) GTEST_SKIP() << "no " << kUnifontHex;
  OsdFonts f;
  std::string err;
  ASSERT_EQ(LoadOsdFonts(kUnifontHex, &f, &err), 0) << err;
  EXPECT_EQ(Slice(f.ascii, 16 * 'A', 16), Bytes("0000000018242442427E424242420000"));
  EXPECT_EQ(Slice(f.gb2312, Gb2312GlyphOffset(0xB0, 0xA1), 32),
            Bytes("00000EFCEA08AA08AAE8AAA8ACA8AAA8AAA8AAA8EAE8AAA80C08080808280810"));
  // Printable ASCII and most of Latin-1, and nearly all of GB2312's 7,445 characters.
  EXPECT_GE(f.asciiGlyphs, 95u + 90u);
  for (uint32_t c = 0x21; c < 0x7F; ++c) EXPECT_NE(Slice(f.ascii, 16 * c, 16), std::vector<uint8_t>(16, 0)) << c;
  EXPECT_GE(f.gbGlyphs, 7400u);
  EXPECT_LE(f.gbGlyphs, 7445u);
}

TEST(OsdFonts, MissingGlyphFileIsAnError) {
  OsdFonts f;
  std::string err;
  EXPECT_EQ(LoadOsdFonts("/nonexistent/unifont.hex", &f, &err), -1);
  EXPECT_NE(err.find("unifont"), std::string::npos);
}

}  // namespace
