// Builds the 314,252-byte SlaveInitPara wire block of one chip from its profile.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/font_layout.h"
#include "host/profile.h"

// Fills `out` with the block: every wire field of the profile, the two words the
// sender always sets to 111, the channel parameter area (`chanParam`, at most
// 42,240 bytes, the rest zero) and the fonts (`fonts` null: zero glyphs). 0, or -1
// with `err`.
int32_t BuildSlaveInitPara(const ChipProfile& chip, const OsdFonts* fonts, const std::vector<uint8_t>& chanParam,
                           std::vector<uint8_t>* out, std::string* err);

// Fonts already laid out, by glyph file, so that a cascade reads the glyphs once.
using OsdFontCache = std::map<std::string, OsdFonts>;

// Builds the block for a chip from its profile, reading the channel parameter file
// and the fonts the profile names.
int32_t BuildSlaveInitParaForChip(const ChipProfile& chip, OsdFontCache* fonts, std::vector<uint8_t>* out,
                                  std::string* err);
