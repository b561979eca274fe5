#include "tools/smdrun/smdrun_config.h"

#include <cstdlib>
#include <sstream>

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
      if (!end || *end) return Fail(error, line, "not a number: " + tok);
      v.push_back(d);
    }
    if (kind == "param") {
      if (v.size() != 2) return Fail(error, line, "param needs ID VALUE");
      cfg->params.push_back({static_cast<uint32_t>(v[0]), static_cast<int32_t>(v[1])});
      continue;
    }
    if (kind == "shield") {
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
    r.enable = 1;
    r.update_rule = 1;
    if (kind == "line") {
      if (v.size() != 6 && v.size() != 7) return Fail(error, line, "line needs ID x0 y0 x1 y1 DIRECTION");
      r.ID = static_cast<uint8_t>(v[0]);
      r.event_type = 1;
      r.vertex_num = 2;
      r.vertex[0] = {static_cast<float>(v[1]), static_cast<float>(v[2])};
      r.vertex[1] = {static_cast<float>(v[3]), static_cast<float>(v[4])};
      r.direction = static_cast<int32_t>(v[5]);
      r.sensitivity = v.size() == 7 ? static_cast<int32_t>(v[6]) : 50;
    } else {
      if (v.size() != 12) return Fail(error, line, "region needs ID DURATION PERCENT SENSITIVITY and 4 points");
      r.ID = static_cast<uint8_t>(v[0]);
      r.rule_type = 1;
      r.event_type = 8;
      r.direction = static_cast<int32_t>(v[1]);
      r.percentage = static_cast<int32_t>(v[2]);
      r.sensitivity = static_cast<int32_t>(v[3]);
      r.vertex_num = 4;
      for (int k = 0; k < 4; ++k)
        r.vertex[k] = {static_cast<float>(v[4 + 2 * k]), static_cast<float>(v[5 + 2 * k])};
    }
    cfg->rules.rule_num = static_cast<uint32_t>(++rules);
  }
  return true;
}
