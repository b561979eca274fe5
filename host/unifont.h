// Glyphs of a GNU Unifont .hex file: one "XXXX:HEX" line per code point, 32 hex
// digits for an 8x16 glyph and 64 for a 16x16 one.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

struct UnifontGlyph {
  uint8_t width = 0;          // 8 or 16
  std::vector<uint8_t> rows;  // 16 or 32 bytes
};

using UnifontGlyphs = std::map<uint32_t, UnifontGlyph>;

// Parses the text of a .hex file. Malformed lines are skipped and counted in `bad`.
// With `wanted`, only the code points in it are kept.
void ParseUnifontHex(const std::string& text, UnifontGlyphs* out, uint32_t* bad,
                     const std::set<uint32_t>* wanted = nullptr);
