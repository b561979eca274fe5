// The parameter table of key 2: ranges, stored levels and the internal values derived
// from them.
#pragma once

#include <cstdint>

#include "algo/smd/smd_instance.h"

enum class SmdParamKind : uint8_t {
  kLevel,      // ids 1 .. 15: the level is stored, processing uses the mapped value
  kValue,      // stored as given
  kIgnored,    // accepted, not stored; Get returns 1 and leaves the value word
  kHundredth,  // stored as value / 100
};

struct SmdParamRow {
  uint32_t id;
  int32_t lo, hi;
  SmdParamKind kind;
  int32_t level_default;     // kLevel only
  int32_t internal_default;
  int32_t map[6];            // kLevel: internal value by level
  int32_t SmdSettings::*field;
  float SmdSettings::*ffield;
  bool rebuild_tables;       // the conversion tables depend on it
};

const SmdParamRow* SmdFindParam(uint32_t id);

// Defaults of the table into the settings and the stored levels.
void SmdApplyParamDefaults(SmdSettings* s, int32_t* levels);

// Set / Get of one parameter (key 2).
LibResult SmdSetParam(SmdHandle* h, const SmdParam& p);
LibResult SmdGetParam(const SmdHandle* h, SmdParam* p);
