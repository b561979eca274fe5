/*
 * Maps parameter ids to members of SmdSettings through one table, which defaults, setting and
 * reading all go through. A row gives the accepted range, how the value is converted and which
 * member receives it. Level parameters are held twice: the level as given, for reading back, and
 * the mapped internal value for use. A change to a table-building parameter also rebuilds the
 * background tables.
 */
#include "algo/smd/smd_params.h"

#include <cstdint>
#include <limits>

#include "algo/smd/smd_background.h"

namespace {

using K = SmdParamKind;
using S = SmdSettings;
// With these two as limits a row accepts any int32 value.
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax = std::numeric_limits<int32_t>::max();

// In a level row the map is indexed by the level itself, so it must cover lo to hi. Start values
// are separate and not range-checked: id 1 starts at level 3 with k = 16, yet setting level 3
// stores 9, and 0x11001 starts at 15 although only 4 to 10 can be set.
constexpr SmdParamRow kRows[] = {
    {1, 1, 5, K::kLevel, 3, 16, {0, 17, 13, 9, 5, 1}, &S::k, nullptr, false},
    {2, 1, 5, K::kLevel, 2, 4, {0, 1, 2, 3, 5, 6}, &S::age_step, nullptr, false},
    {3, 1, 5, K::kLevel, 3, 3, {0, 1, 2, 3, 5, 7}, &S::id3_tenths, nullptr, false},
    {4, 0, 1, K::kLevel, 0, 255, {255, 150}, &S::contrast, nullptr, true},
    {5, 1, 5, K::kLevel, 2, 2, {0, 0, 2, 6, 10, 14}, &S::id5, nullptr, false},
    {6, 1, 5, K::kLevel, 3, 2, {0, 0, 1, 2, 3, 4}, &S::speed_div, nullptr, false},
    {7, 1, 5, K::kLevel, 3, 25, {0, 5, 15, 25, 35, 45}, &S::loss_max, nullptr, false},
    {8, 1, 5, K::kLevel, 3, 10, {0, 2, 6, 10, 14, 18}, &S::drift, nullptr, false},
    {9, 1, 5, K::kLevel, 3, 150, {0, 50, 100, 150, 200, 250}, &S::shared_limit, nullptr, false},
    {10, 1, 5, K::kLevel, 3, 15000, {0, 14000, 12000, 10000, 6000, 2000}, &S::id10, nullptr, false},
    {11, 0, 1, K::kLevel, 1, 1, {0, 1}, &S::second_model, nullptr, false},
    {12, 0, 2, K::kLevel, 0, 0, {0, 1, 2}, &S::traj_point, nullptr, false},
    {13, 0, 1, K::kLevel, 0, 0, {0, 1}, &S::col_split, nullptr, false},
    {14, 0, 1, K::kLevel, 1, 1, {0, 1}, &S::straight, nullptr, false},
    {15, 0, 1, K::kLevel, 1, 1, {0, 1}, &S::id15, nullptr, false},
    {0x10001, 1, 3, K::kValue, 0, 1, {}, &S::var_factor, nullptr, false},
    {0x10002, 3, 15, K::kValue, 0, 3, {}, &S::t5, nullptr, false},
    {0x10003, 2, 6, K::kValue, 0, 1, {}, &S::t3, nullptr, false},
    {0x10004, 100, 5000, K::kValue, 0, 560, {}, &S::log_gain, nullptr, true},
    {0x10005, 100, 5000, K::kValue, 0, 1000, {}, &S::p10005, nullptr, false},
    {0x11001, 4, 10, K::kValue, 0, 15, {}, &S::seed_window, nullptr, false},
    {0x11002, 1, 30, K::kValue, 0, 25, {}, &S::p11002, nullptr, false},
    {0x12001, 3, 20, K::kValue, 0, 15, {}, &S::p12001, nullptr, false},
    {0x12002, 5, 50, K::kIgnored, 0, 0, {}, nullptr, nullptr, false},
    {0x12003, 0, 100, K::kIgnored, 0, 0, {}, nullptr, nullptr, false},
    {0x12004, 50, 200, K::kIgnored, 0, 0, {}, nullptr, nullptr, false},
    {0x12005, 0, 100, K::kIgnored, 0, 0, {}, nullptr, nullptr, false},
    {0x12006, 0, 100, K::kIgnored, 0, 0, {}, nullptr, nullptr, false},
    {0x12007, 0, 1000, K::kIgnored, 0, 0, {}, nullptr, nullptr, false},
    {0x13001, 0, 100, K::kHundredth, 0, 80, {}, nullptr, &S::p13001, false},
    {0x13002, 0, 100, K::kHundredth, 0, 50, {}, nullptr, &S::p13002, false},
    {0x20000, kMin, kMax, K::kValue, 0, 0, {}, &S::border_rule, nullptr, false},
    {0x80000000, kMin, kMax, K::kValue, 0, 0, {}, &S::p80000000, nullptr, false},
};

}  // namespace

const SmdParamRow* SmdFindParam(uint32_t id) {
  for (const SmdParamRow& r : kRows)
    if (r.id == id) return &r;
  return nullptr;
}

// Needs levels to have 16 entries, as it is indexed by ids 1 to 15. The background tables are not
// built here, so they must be built after this has set log_gain and contrast.
void SmdApplyParamDefaults(SmdSettings* s, int32_t* levels) {
  for (const SmdParamRow& r : kRows) {
    if (r.field) s->*r.field = r.internal_default;
    if (r.ffield) s->*r.ffield = static_cast<float>(r.internal_default) / 100.0f;
    if (r.kind == SmdParamKind::kLevel) levels[r.id] = r.level_default;
  }
}

LibResult SmdSetParam(SmdHandle* h, const SmdParam& p) {
  const SmdParamRow* r = SmdFindParam(p.id);
  // Refused before anything is written, so a failed call changes nothing; the check also keeps the
  // map index below in range.
  if (!r || p.value < r->lo || p.value > r->hi) return kSmdErrKey;
  switch (r->kind) {
    case SmdParamKind::kLevel:
      h->levels[r->id] = p.value;
      // Level 4 of id 7, for example, stores 4 in levels[7] and 35 in loss_max.
      h->settings->*r->field = r->map[p.value];
      break;
    case SmdParamKind::kValue:
      h->settings->*r->field = p.value;
      break;
    case SmdParamKind::kIgnored:
      break;
    case SmdParamKind::kHundredth:
      h->settings->*r->ffield = static_cast<float>(p.value) / 100.0f;
      break;
  }
  // Runs after the store because it reads the new log_gain or contrast from the settings.
  if (r->rebuild_tables) SmdBuildTables(h->bg, h->settings->log_gain, h->settings->contrast);
  return kSmdOk;
}

LibResult SmdGetParam(const SmdHandle* h, SmdParam* p) {
  const SmdParamRow* r = SmdFindParam(p->id);
  if (!r) return kSmdErrKey;
  switch (r->kind) {
    case SmdParamKind::kLevel:
      p->value = h->levels[r->id];
      break;
    case SmdParamKind::kValue:
      p->value = h->settings->*r->field;
      break;
    case SmdParamKind::kIgnored:
      // Succeeds without touching p->value, so the caller's number stays in place; SmdSetParam
      // range-checks these ids but stores nothing.
      return kSmdOk;
    case SmdParamKind::kHundredth:
      // The cast cuts off the fraction, so a float just under its hundredth would read back one
      // too low. The small addition prevents that: 0.8 becomes about 80.01 and returns 80.
      p->value = static_cast<int32_t>((h->settings->*r->ffield + 0.0001f) * 100.0f);
      break;
  }
  return kSmdOk;
}
