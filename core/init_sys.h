// Bringing up the platform: video-buffer pools, system, two-dimensional engine.
#pragma once

#include <cstdint>

#include "platform/mpi_vb.h"

// The video-buffer pools of the variant in DspInitPara, with 3 more blocks per
// analysis channel in the first pool where the variant reserves them; false (pools
// empty) for a variant without a layout.
bool BuildVbConf(uint32_t viType, uint32_t dspIdx, uint32_t support720, uint32_t vcaChanNum, VB_CONF_S* pConf);
// Returns 0, or -1 after a failed platform step.
int32_t InitSys(uint32_t vcaChanNum);
