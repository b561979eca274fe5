// The text file of smdrun: rules, shield regions and parameters, one per line.
//   line   ID x0 y0 x1 y1 DIRECTION [SENSITIVITY]
//   region ID DURATION_MS PERCENT SENSITIVITY x0 y0 x1 y1 x2 y2 x3 y3
//   shield ID x0 y0 x1 y1 x2 y2 [...]
//   param  ID VALUE            (ids in decimal or 0x hex)
// '#' starts a comment. Coordinates are normalised (0.0 .. 1.0).
#pragma once

#include <string>
#include <vector>

#include "algo/smd/smd.h"

struct SmdRunConfig {
  SmdRuleList rules{};
  SmdShieldList shields{};
  std::vector<SmdParam> params;
};

// Parses the text; on failure returns false with the line and reason in *error.
bool ParseSmdRunConfig(const std::string& text, SmdRunConfig* cfg, std::string* error);
