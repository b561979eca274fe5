// The instance laid into the caller's block (all pointers point into that block).
#pragma once

#include <cstdint>

#include "algo/facedet/fd_history.h"
#include "algo/facedet/fd_param.h"
#include "algo/facedet/fd_part_model.h"
#include "algo/facedet/fd_rules.h"
#include "algo/facedet/fd_tracker.h"
#include "algo/facedet/lbp_detect.h"

struct FdHandle {
  FdDetector* det;
  FdTracker* tracker;
  FdPartModel* part_model;  // landmarks (single requests)
  uint8_t* patch;       // 80 x 80
  uint16_t width, height;
  FdRegion region;
  FdShields shields;
  FdRuleList rules;  // the last accepted list, for key-1 reads
  FdHistory* history;
  FdParamTable params;
  FdParamVars vars;
  FdCallbackBlock* cb;
  uint32_t cb_user;
  FdCallbackFn cb_fn;
  uint32_t cb_tag;
};
