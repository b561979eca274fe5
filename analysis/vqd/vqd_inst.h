// The instance as laid into block 0: 128 bytes of control, then 128 bytes of state for
// each detector in the ability (blur, luminance, chroma in bit order).
#pragma once

#include <cstdint>

#include "analysis/vqd/vqd.h"

namespace vqd {

inline constexpr uint32_t kCtrlBytes = 128;
inline constexpr uint32_t kDetBytes = 128;
inline constexpr uint32_t kDetectors = 3;  // bit i of the ability: detector i
inline constexpr uint32_t kInstMagic = 0x56514431;

struct DetState {
  uint32_t level;
  uint32_t frames;  // pictures measured since the last reset
  uint32_t score[2];
};
static_assert(sizeof(DetState) <= kDetBytes);

struct Instance {
  uint32_t magic;
  uint32_t maxW, maxH, ability;
  uint32_t param[kVqdParamCount + 1];  // by id; [0] unused
  uint32_t activeFlags;
  uint32_t roiOn, roiX, roiY, roiW, roiH;
  uint32_t frames;
  uint32_t workSize;
  uint8_t* work;
};
static_assert(sizeof(Instance) <= kCtrlBytes);

// Bytes of block 0 and block 1 for an ability and a maximum size.
uint32_t InstanceBytes(uint32_t ability);
uint32_t WorkBytes(uint32_t maxW, uint32_t maxH, uint32_t ability);

}  // namespace vqd
