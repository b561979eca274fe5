/*
 * Reads configuration text line by line into fixed rule and shield tables and a parameter list.
 * The first word of a line picks a branch; the rest become doubles, and each branch checks how
 * many there are before it reads them by position. Entries are stored as they come, so a failure
 * leaves those of earlier lines in *cfg.
 */
#include "tools/smdrun/smdrun_config.h"

#include <cstdlib>
#include <sstream>

#include "algo/ivs_rule_make.h"

namespace {

bool Fail(std::string* error, int line, const std::string& why) {
  *error = "line " + std::to_string(line) + ": " + why;
  return false;
}

}  // namespace

bool ParseSmdRunConfig(const std::string& text, SmdRunConfig* cfg, std::string* error) {
  std::istringstream in(text);
  std::string raw;
  int line = 0, rules = 0, shields = 0;
  while (std::getline(in, raw)) {
    ++line;
    // Cut before the line is split, so a '#' may touch a number.
    if (auto hash = raw.find('#'); hash != std::string::npos) raw.resize(hash);
    std::istringstream ls(raw);
    std::string kind;
    if (!(ls >> kind)) continue;
    std::vector<double> v;
    std::string tok;
    while (ls >> tok) {
      char* end = nullptr;
      const double d = tok.rfind("0x", 0) == 0 ? static_cast<double>(std::strtoul(tok.c_str(), &end, 16))
                                               : std::strtod(tok.c_str(), &end);
      // An end short of the NUL means trailing characters: "12a" stops at the 'a' and is refused.
      if (!end || *end) return Fail(error, line, "not a number: " + tok);
      v.push_back(d);
    }
    if (kind == "param") {
      if (v.size() != 2) return Fail(error, line, "param needs ID VALUE");
      cfg->params.push_back({static_cast<uint32_t>(v[0]), static_cast<int32_t>(v[1])});
      continue;
    }
    if (kind == "shield") {
      // The ID plus x, y pairs make an odd count: 7 values are 3 points, 21 are 10. The table
      // limit is tested here, before shields++ serves as an index.
      if (shields == kSmdMaxShields || v.size() < 7 || v.size() % 2 == 0 || v.size() > 21)
        return Fail(error, line, "shield needs ID and 3 to 10 points (at most 4 shields)");
      SmdShieldRegion& s = cfg->shields.region[shields++];
      s.ID = static_cast<uint8_t>(v[0]);
      s.enable = 1;
      s.vertex_num = static_cast<int32_t>((v.size() - 1) / 2);
      for (int k = 0; k < s.vertex_num; ++k)
        s.vertex[k] = {static_cast<float>(v[1 + 2 * k]), static_cast<float>(v[2 + 2 * k])};
      cfg->shields.count = static_cast<uint32_t>(shields);
      continue;
    }
    if (kind != "line" && kind != "region") return Fail(error, line, "unknown kind " + kind);
    if (rules == kSmdMaxRules) return Fail(error, line, "at most 16 rules");
    IvsRule& r = cfg->rules.rule[rules];
    auto f = [&](size_t i) { return static_cast<float>(v[i]); };
    auto n = [&](size_t i) { return static_cast<int32_t>(v[i]); };
    if (kind == "line") {
      if (v.size() != 6 && v.size() != 7) return Fail(error, line, "line needs ID x0 y0 x1 y1 DIRECTION");
      r = IvsMakeLine(static_cast<uint8_t>(v[0]), {f(1), f(2)}, {f(3), f(4)}, n(5),
                      v.size() == 7 ? n(6) : 50);
    } else {
      if (v.size() != 12) return Fail(error, line, "region needs ID DURATION PERCENT SENSITIVITY and 4 points");
      r = IvsMakeRegion(static_cast<uint8_t>(v[0]), 0, 0, 0, 0, n(1), n(2), n(3));
      // The corners follow the four leading values, so corner 2 takes v[8] and v[9].
      for (int k = 0; k < 4; ++k) r.vertex[k] = {f(4 + 2 * k), f(5 + 2 * k)};
    }
    cfg->rules.rule_num = static_cast<uint32_t>(++rules);
  }
  return true;
}
