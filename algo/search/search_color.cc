// Colour classes by hue, in 12-bit fixed point with reciprocal tables.
#include <algorithm>

#include "algo/search/ivs_search.h"

namespace {

// Adds half the divisor before dividing, so positive values round to nearest.
constexpr int32_t RoundDiv(int64_t num, int64_t den) {
  return static_cast<int32_t>((2 * num + den) / (2 * den));
}

constexpr std::array<int32_t, 256> Reciprocals(int64_t scale) {
  std::array<int32_t, 256> t{};
  // Entry 0 stays 0, so grey (d = 0) and black (v = 0) get hue and saturation 0 with no division.
  for (int i = 1; i < 256; ++i) t[i] = RoundDiv(scale * 4096, i);
  return t;
}

constexpr std::array<uint8_t, 180> HueClasses() {
  std::array<uint8_t, 180> t{};
  for (int h = 0; h < 180; ++h)
    t[h] = h < 15 ? 4 : h < 45 ? 0 : h < 90 ? 1 : h < 135 ? 2 : h < 165 ? 3 : 4;
  return t;
}

}  // namespace

extern const std::array<int32_t, 256> RVS_div_table = Reciprocals(255);
extern const std::array<int32_t, 256> RVS_hdiv_table180 = Reciprocals(30);
extern const std::array<uint8_t, 180> ISR_COLOR_INDEX_TAB = HueClasses();
extern const std::array<uint8_t, 5> ISE_S_MIN_TAB = {60, 60, 100, 50, 60};
extern const std::array<uint8_t, 5> ISE_V_MIN_TAB = {50, 50, 100, 75, 60};

uint32_t IVSSEARCH_GetColorClass(int32_t red, int32_t green, int32_t blue, uint32_t* cls) {
  if (!cls) return kIvsErr;
  const int32_t r = std::clamp(red, 0, 255), g = std::clamp(green, 0, 255),
                b = std::clamp(blue, 0, 255);
  const int32_t v = std::max({r, g, b}), m = std::min({r, g, b}), d = v - m;
  int32_t n;
  // Ties go to red, then green. Pure green gives d = 255 and n = 510; 482 * 510 + 2048 = 247868,
  // and >> 12 makes hue 60, so class 2.
  if (r == v)
    n = g - b;
  else if (g == v)
    n = b - r + 2 * d;
  else
    n = r - g + 4 * d;
  const int32_t sum = RVS_hdiv_table180[d] * n + 2048;
  int32_t hue = sum >> 12;
  // Reds leaning to blue come out negative and wrap: (255, 0, 10) gives -1, then 179.
  if (sum < 0) hue += 180;
  const auto h8 = static_cast<uint8_t>(hue);
  const auto s8 = static_cast<uint8_t>((d * RVS_div_table[v]) >> 12);
  const auto v8 = static_cast<uint8_t>(v);
  const uint8_t k = ISR_COLOR_INDEX_TAB[h8 < 180 ? h8 : 0];
  *cls = (s8 >= ISE_S_MIN_TAB[k] && v8 > ISE_V_MIN_TAB[k]) ? k + 1u : 7u;
  return kIvsOk;
}
