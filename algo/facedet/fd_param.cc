/*
 * Builds a table of slots from a fixed definition list and uses it to check, translate and store
 * tuning values. A write finds its slot by id, passes the value through Map and then lets Apply
 * store it both in the slot and in the caller's variable. FdParamInit has to run first, because
 * the search relies on a slot of kind 0 to end the table and Apply writes through the stored
 * pointer.
 */
#include "algo/facedet/fd_param.h"

#include <cstring>
#include <limits>

namespace {

struct ParamDef {
  uint32_t id;
  int32_t kind;
  int32_t a[5];  // enumerated: internal values of 1..5; range: {min, max}
  // An external value: the default 3 of min_neighbours is a choice number and ends up as 4 in the
  // variable.
  int32_t def;
  int32_t FdParamVars::*var;
};

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

// Row order becomes slot order and so the order of FdParamGetList. A new row also needs
// kFdParamCount raised.
constexpr ParamDef kDefs[kFdParamCount] = {
    {FD_PARAM_MIN_NEIGHBOURS, FD_PARAM_ENUM, {12, 8, 4, 3, 2}, 3, &FdParamVars::min_neighbours},
    {FD_PARAM_MIN_DISPLACEMENT, FD_PARAM_ENUM, {20, 15, 10, 5, 0}, 3, &FdParamVars::min_displacement},
    {FD_PARAM_BRIGHTNESS_REF, FD_PARAM_RANGE, {0, 255}, 120, &FdParamVars::brightness_ref},
    {FD_PARAM_HISTORY, FD_PARAM_RANGE, {0, 1}, 1, &FdParamVars::history},
    {FD_PARAM_MOTION_GATE, FD_PARAM_RANGE, {0, 1}, 0, &FdParamVars::motion_gate},
    {FD_PARAM_MOTION_THRESHOLD, FD_PARAM_RANGE, {0, 65536}, 1024, &FdParamVars::motion_threshold},
    {FD_PARAM_TRACKING, FD_PARAM_RANGE, {0, 1}, 1, &FdParamVars::tracking},
    {FD_PARAM_TRACKER_UNUSED, FD_PARAM_RANGE, {0, 1}, 0, &FdParamVars::tracker_unused},
    {FD_PARAM_ADAPT, FD_PARAM_RANGE, {0, 1}, 0, &FdParamVars::adapt},
    {FD_PARAM_ADAPT_PEAK, FD_PARAM_RANGE, {100, kMax}, 3000, &FdParamVars::adapt_peak},
    {FD_PARAM_ADAPT_PERCENT, FD_PARAM_RANGE, {0, 100}, 20, &FdParamVars::adapt_percent},
    {FD_PARAM_ADAPT_MARGIN, FD_PARAM_RANGE, {100, kMax}, 1000, &FdParamVars::adapt_margin},
    {FD_PARAM_SHARPNESS, FD_PARAM_RANGE, {1, kMax}, 100, &FdParamVars::sharpness},
    {FD_PARAM_HISTORY_BOXES, FD_PARAM_RANGE, {10, 50}, 50, &FdParamVars::history_boxes},
    {FD_PARAM_CALLBACK, FD_PARAM_RANGE, {kMin, kMax}, 0, &FdParamVars::callback},
};

FdParamSlot* Find(FdParamTable* t, uint32_t id) {
  for (auto& s : t->slot) {
    if (s.kind == 0) break;
    if (s.id == id) return &s;
  }
  return nullptr;
}

const FdParamSlot* Find(const FdParamTable* t, uint32_t id) {
  return Find(const_cast<FdParamTable*>(t), id);
}

// The internal value for an external one, or false when the value is refused.
bool Map(const FdParamSlot& s, int32_t external, int32_t* internal) {
  // Only an exact match counts: for FD_PARAM_MIN_DISPLACEMENT 5 gives 0, while 6 is refused and
  // leaves *internal untouched.
  if (s.kind == FD_PARAM_ENUM) {
    for (int i = 0; i < s.pairs; ++i) {
      if (s.value[i][0] == external) {
        *internal = s.value[i][1];
        return true;
      }
    }
    return false;
  }
  // Both limits are included and sit in the second column, so a threshold of 65536 passes and
  // 65537 does not.
  if (external < s.value[0][1] || external > s.value[1][1]) return false;
  *internal = external;
  return true;
}

void Apply(FdParamSlot& s, int32_t external, int32_t internal) {
  // The slot keeps the external value, so FdParamGet returns what was set and not its translation.
  s.current = external;
  *s.target = internal;
}

}  // namespace

void FdParamInit(FdParamTable* t, FdParamVars* vars) {
  // The zeroed slots behind the last parameter have kind 0 and mark the end for every search.
  std::memset(t, 0, sizeof(*t));
  for (int i = 0; i < kFdParamCount; ++i) {
    const ParamDef& d = kDefs[i];
    FdParamSlot& s = t->slot[i];
    s.kind = d.kind;
    s.id = d.id;
    s.def = d.def;
    // The slot points into *vars, so that struct must stay in place as long as the table is used.
    s.target = &(vars->*d.var);
    if (d.kind == FD_PARAM_ENUM) {
      s.pairs = 5;
      for (int k = 0; k < 5; ++k) {
        s.value[k][0] = k + 1;
        s.value[k][1] = d.a[k];
      }
    } else {
      s.pairs = 2;
      s.value[0][0] = 1;
      s.value[0][1] = d.a[0];
      s.value[1][0] = 2;
      s.value[1][1] = d.a[1];
    }
  }
  // Must come last: it needs the kinds, values and targets filled in above.
  FdParamReset(t);
}

LibResult FdParamSet(FdParamTable* t, uint32_t id, int32_t value) {
  FdParamSlot* s = Find(t, id);
  int32_t internal = 0;
  if (s == nullptr || !Map(*s, value, &internal)) return kFdErrValue;
  Apply(*s, value, internal);
  return kFdOk;
}

LibResult FdParamGet(const FdParamTable* t, uint32_t id, int32_t* value) {
  const FdParamSlot* s = Find(t, id);
  if (s == nullptr) return kFdErrValue;
  *value = s->current;
  return kFdOk;
}

LibResult FdParamSetList(FdParamTable* t, const FdParamList* list) {
  if (list->count > kFdMaxListParams) return kFdErrValue;
  for (uint32_t i = 0; i < list->count; ++i) {
    const FdParamSlot* s = Find(t, list->param[i].id);
    int32_t internal = 0;
    if (s == nullptr || !Map(*s, list->param[i].value, &internal)) return kFdErrValue;
  }
  // No call can fail here, since the check depends only on limits that setting does not change.
  // Going in list order lets the last value of a repeated id win.
  for (uint32_t i = 0; i < list->count; ++i) FdParamSet(t, list->param[i].id, list->param[i].value);
  return kFdOk;
}

void FdParamGetList(const FdParamTable* t, FdParamList* list) {
  // Only the first count pairs are written.
  uint32_t n = 0;
  for (; n < kFdMaxListParams && t->slot[n].kind != 0; ++n) {
    list->param[n].id = t->slot[n].id;
    list->param[n].value = t->slot[n].current;
  }
  list->count = n;
}

void FdParamReset(FdParamTable* t) {
  for (auto& s : t->slot) {
    if (s.kind == 0) break;
    int32_t internal = 0;
    // The result needs no check because each default in kDefs lies within its own limits.
    Map(s, s.def, &internal);
    Apply(s, s.def, internal);
  }
}

LibResult FdParamLookup(const FdParamTable* t, uint32_t id, int32_t external, int32_t* internal) {
  const FdParamSlot* s = Find(t, id);
  // A range parameter is refused even for a value it would accept, as it has no translation to
  // look up.
  if (s == nullptr || s->kind != FD_PARAM_ENUM || !Map(*s, external, internal)) return kFdErrValue;
  return kFdOk;
}
