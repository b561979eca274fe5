/*
 * Builds the two on-screen font tables, ASCII and GB2312, from Unifont glyphs. MapGb2312 finds the
 * code point of each GB2312 cell, and LayOut copies the matching glyphs into zeroed tables at
 * fixed positions. LoadOsdFonts reads the glyphs from a file first, while LayOutOsdFonts takes
 * them ready-made. Gb2312GlyphOffset uses the same cell order, so a change to one formula must be
 * made in the other.
 */
#include "host/font_layout.h"

#include <iconv.h>

#include <cstring>
#include <set>

#include "host/text_util.h"

namespace {

// The Unicode code point of every GB2312 cell in font order (0 where GB2312 has no
// character), by iconv's GB2312 (EUC-CN) converter.
bool MapGb2312(std::vector<uint32_t>* cps, std::string* err) {
  iconv_t cd = iconv_open("UTF-32LE", "GB2312");
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    *err = "iconv has no GB2312 converter";
    return false;
  }
  cps->assign((kGbRowLast - kGbFirstByte + 1) * kGbCols, 0);
  for (uint32_t hi = kGbFirstByte; hi <= kGbRowLast; ++hi) {
    for (uint32_t lo = kGbFirstByte; lo <= kGbColLast; ++lo) {
      char in[2] = {static_cast<char>(hi), static_cast<char>(lo)};
      uint8_t outBuf[8] = {};
      char* ip = in;
      char* op = reinterpret_cast<char*>(outBuf);
      size_t il = sizeof(in), ol = sizeof(outBuf);
      iconv(cd, nullptr, nullptr, nullptr, nullptr);  // reset the shift state
      // A cell counts only if both input bytes were used and exactly one four-byte code point came
      // out; otherwise it keeps its 0.
      if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1) || il != 0 || sizeof(outBuf) - ol != 4) continue;
      uint32_t cp = static_cast<uint32_t>(outBuf[0]) | static_cast<uint32_t>(outBuf[1]) << 8 |
                    static_cast<uint32_t>(outBuf[2]) << 16 | static_cast<uint32_t>(outBuf[3]) << 24;
      (*cps)[(hi - kGbFirstByte) * kGbCols + (lo - kGbFirstByte)] = cp;
    }
  }
  iconv_close(cd);
  return true;
}

// A 16x16 cell from a glyph: wide glyphs as they are, narrow ones centred.
void PutGbGlyph(const UnifontGlyph& g, uint8_t* cell) {
  if (g.width == 16) {
    std::memcpy(cell, g.rows.data(), kGbGlyphBytes);
    return;
  }
  for (uint32_t r = 0; r < 16; ++r) {
    // Shifting by 4 puts the eight pixels in columns 4 to 11: a row of 0xFF becomes 0x0FF0, stored
    // as 0F F0.
    uint32_t row = static_cast<uint32_t>(g.rows[r]) << 4;
    cell[2 * r] = static_cast<uint8_t>(row >> 8);
    cell[2 * r + 1] = static_cast<uint8_t>(row);
  }
}

int32_t LayOut(const UnifontGlyphs& glyphs, const std::vector<uint32_t>& gbMap, OsdFonts* out) {
  out->ascii.assign(slave_init::kAsciiFontLen, 0);
  out->gb2312.assign(slave_init::kFontAreaLen, 0);
  out->asciiGlyphs = out->gbGlyphs = 0;
  for (uint32_t c = 0; c < 256; ++c) {
    auto it = glyphs.find(c);
    // The ASCII table has room for 8-pixel glyphs only; a missing or wide one leaves its slot
    // blank and is not counted.
    if (it == glyphs.end() || it->second.width != 8) continue;
    std::memcpy(out->ascii.data() + kAsciiGlyphBytes * c, it->second.rows.data(), kAsciiGlyphBytes);
    ++out->asciiGlyphs;
  }
  for (size_t i = 0; i < gbMap.size(); ++i) {
    // Zero marks a cell without a character. It must be skipped, or a glyph for code point 0 would
    // be drawn there.
    if (!gbMap[i]) continue;
    auto it = glyphs.find(gbMap[i]);
    if (it == glyphs.end()) continue;
    PutGbGlyph(it->second, out->gb2312.data() + i * kGbGlyphBytes);
    ++out->gbGlyphs;
  }
  return 0;
}

}  // namespace

// Byte offset of a character's cell in the GB2312 table, or -1 when either byte is out of range.
// The second cell of the first row is at kGbGlyphBytes.
int32_t Gb2312GlyphOffset(uint32_t hi, uint32_t lo) {
  if (hi < kGbFirstByte || hi > kGbColLast || lo < kGbFirstByte || lo > kGbColLast) return -1;
  return static_cast<int32_t>(((hi - kGbFirstByte) * kGbCols + (lo - kGbFirstByte)) * kGbGlyphBytes);
}

int32_t LayOutOsdFonts(const UnifontGlyphs& glyphs, OsdFonts* out, std::string* err) {
  std::vector<uint32_t> gbMap;
  if (!MapGb2312(&gbMap, err)) return -1;
  return LayOut(glyphs, gbMap, out);
}

int32_t LoadOsdFonts(const std::string& unifontPath, OsdFonts* out, std::string* err) {
  std::vector<uint32_t> gbMap;
  // Done before the file is read, because the set of wanted glyphs is built from this map.
  if (!MapGb2312(&gbMap, err)) return -1;
  std::string text;
  if (!ReadWholeFile(unifontPath, &text)) {
    *err = "cannot read the glyph file " + unifontPath + " (Debian package unifont)";
    return -1;
  }
  std::set<uint32_t> wanted(gbMap.begin(), gbMap.end());
  // LayOut also looks up codes 0 to 255 for the ASCII table, and GB2312 does not cover them all.
  for (uint32_t c = 0; c < 256; ++c) wanted.insert(c);
  UnifontGlyphs glyphs;
  ParseUnifontHex(text, &glyphs, nullptr, &wanted);
  return LayOut(glyphs, gbMap, out);
}
