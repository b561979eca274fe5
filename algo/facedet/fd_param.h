// Inside parameters: numbered tuning values, either an enumerated choice (1-5 mapped
// to an internal value) or a range used as it is. The table drives one internal
// variable per parameter; lists are checked whole before any value is applied.
#pragma once

#include <cstdint>

#include "algo/facedet/zevfd.h"

inline constexpr int kFdParamSlots = 201;
inline constexpr int kFdParamCount = 15;

enum : uint32_t {
  FD_PARAM_MIN_NEIGHBOURS = 1,
  FD_PARAM_MIN_DISPLACEMENT = 2,
  FD_PARAM_BRIGHTNESS_REF = 3,
  FD_PARAM_HISTORY = 4,
  FD_PARAM_MOTION_GATE = 0x10001,
  FD_PARAM_MOTION_THRESHOLD = 0x10002,
  FD_PARAM_TRACKING = 0x10003,
  FD_PARAM_TRACKER_UNUSED = 0x10004,
  FD_PARAM_ADAPT = 0x10005,
  FD_PARAM_ADAPT_PEAK = 0x10006,
  FD_PARAM_ADAPT_PERCENT = 0x10007,
  FD_PARAM_ADAPT_MARGIN = 0x10008,
  FD_PARAM_SHARPNESS = 0x10009,
  FD_PARAM_HISTORY_BOXES = 0x1000A,
  FD_PARAM_CALLBACK = 0x80000000,
};

enum : int32_t { FD_PARAM_ENUM = 1, FD_PARAM_RANGE = 2 };

struct FdParamSlot {
  int32_t kind;  // 0 ends the table
  int32_t pairs;
  int32_t value[5][2];  // {external, internal}; a range keeps {1, min}, {2, max}
  uint32_t id;
  int32_t def;
  int32_t current;
  int32_t* target;
};

// The internal variables the parameters drive.
struct FdParamVars {
  int32_t min_neighbours, min_displacement, brightness_ref, history;
  int32_t motion_gate, motion_threshold, tracking, tracker_unused;
  int32_t adapt, adapt_peak, adapt_percent, adapt_margin;
  int32_t sharpness, history_boxes, callback;
};

struct FdParamTable {
  FdParamSlot slot[kFdParamSlots];
};

// Clears the table, fills the slots in their order pointing at `vars`, and resets.
void FdParamInit(FdParamTable* t, FdParamVars* vars);
LibResult FdParamSet(FdParamTable* t, uint32_t id, int32_t value);
LibResult FdParamGet(const FdParamTable* t, uint32_t id, int32_t* value);
LibResult FdParamSetList(FdParamTable* t, const FdParamList* list);
void FdParamGetList(const FdParamTable* t, FdParamList* list);
void FdParamReset(FdParamTable* t);
// Internal value of an enumerated parameter for an external value.
LibResult FdParamLookup(const FdParamTable* t, uint32_t id, int32_t external, int32_t* internal);
