/*
 * Reads glyph lines into a map by code point. ParseUnifontHex cuts the text into lines and
 * ParseLine checks and decodes each one whole, so a line with an error adds no glyph.
 */
#include "host/unifont.h"

#include <string_view>

#include "host/text_util.h"

namespace {

bool ParseLine(std::string_view line, uint32_t* cp, UnifontGlyph* g) {
  size_t colon = line.find(':');
  // One to six digits are allowed, at most 24 bits, so the shifts below cannot overflow.
  if (colon == 0 || colon == std::string_view::npos || colon > 6) return false;
  uint32_t v = 0;
  for (char c : line.substr(0, colon)) {
    int d = HexDigit(c);
    if (d < 0) return false;
    v = v << 4 | static_cast<uint32_t>(d);
  }
  std::string_view hex = line.substr(colon + 1);
  while (!hex.empty() && (hex.back() == '\r' || hex.back() == ' ')) hex.remove_suffix(1);
  if (hex.size() != 32 && hex.size() != 64) return false;
  // Both sizes have 16 rows: 32 digits give one byte per row, 64 give two.
  g->width = hex.size() == 32 ? 8 : 16;
  g->rows.resize(hex.size() / 2);
  for (size_t i = 0; i < g->rows.size(); ++i) {
    int hi = HexDigit(hex[2 * i]), lo = HexDigit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    g->rows[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  *cp = v;
  return true;
}

}  // namespace

void ParseUnifontHex(const std::string& text, UnifontGlyphs* out, uint32_t* bad, const std::set<uint32_t>* wanted) {
  std::string_view all(text);
  uint32_t badCount = 0;
  size_t pos = 0;
  while (pos < all.size()) {
    size_t nl = all.find('\n', pos);
    if (nl == std::string_view::npos) nl = all.size();
    std::string_view line = all.substr(pos, nl - pos);
    // For a last line without a newline this is size + 1, which ends the loop.
    pos = nl + 1;
    if (line.empty()) continue;
    uint32_t cp = 0;
    UnifontGlyph g;
    if (!ParseLine(line, &cp, &g)) {
      ++badCount;
      continue;
    }
    // This comes after parsing, so malformed lines count whatever is wanted. If a code point
    // occurs twice, the later line wins.
    if (wanted && !wanted->count(cp)) continue;
    (*out)[cp] = std::move(g);
  }
  if (bad) *bad = badCount;
}
