// Re-configuration of a running display: new timing, windows re-placed.
#pragma once

#include <cstdint>

#include "platform/mpi_video.h"

// 0, or -1 for an invalid mode of an HD display.
int32_t ReConfigVo(uint32_t disp, uint32_t vgaMode, uint32_t bReEnable);
// A window rectangle after an HD size change from old to new size (even values).
RECT_S ScaleRectHd(const RECT_S& r, uint32_t oldW, uint32_t oldH, uint32_t newW, uint32_t newH);
// A window rectangle after a change of the CVBS standard to `voStandard` (1 NTSC, 2 PAL).
RECT_S ScaleRectSd(const RECT_S& r, uint32_t voStandard);
