// The OSD fonts the host sends in the parameter block: 256 ASCII glyphs of 8x16 and
// the GB2312 glyphs of 16x16, 1 bit a pixel, rows top to bottom, the most significant
// bit the leftmost pixel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/wire/slave_init_para.h"
#include "host/unifont.h"

inline constexpr uint32_t kAsciiGlyphBytes = 16;  // 8x16: one byte a row
inline constexpr uint32_t kGbGlyphBytes = 32;     // 16x16: two bytes a row
inline constexpr uint32_t kGbFirstByte = 0xA1;
inline constexpr uint32_t kGbRowLast = 0xF7;
inline constexpr uint32_t kGbColLast = 0xFE;
inline constexpr uint32_t kGbCols = kGbColLast - kGbFirstByte + 1;  // 94

struct OsdFonts {
  std::vector<uint8_t> ascii;   // slave_init::kAsciiFontLen bytes, glyph of code c at 16 x c
  std::vector<uint8_t> gb2312;  // slave_init::kFontAreaLen bytes
  uint32_t asciiGlyphs = 0;     // glyphs found in the source
  uint32_t gbGlyphs = 0;
};

// Where the glyph of the GB2312 code hi << 8 | lo lies in the font area, or -1 when
// either byte is outside 0xA1 to 0xFE.
int32_t Gb2312GlyphOffset(uint32_t hi, uint32_t lo);

// Lays out both fonts from `glyphs`: code c of the ASCII font is the glyph of U+00c
// when that one is 8 wide; a GB2312 code takes the glyph of the character that
// iconv maps it to (a narrow glyph is centred in the 16x16 cell). Codes without a
// glyph stay blank. 0, or -1 with `err` when iconv has no GB2312 converter.
int32_t LayOutOsdFonts(const UnifontGlyphs& glyphs, OsdFonts* out, std::string* err);

// Reads `unifontPath` and lays out both fonts.
int32_t LoadOsdFonts(const std::string& unifontPath, OsdFonts* out, std::string* err);
