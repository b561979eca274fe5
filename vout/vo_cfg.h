// The attributes of a VO device and its video layer, by display kind.
#pragma once

#include <cstdint>

#include "platform/mpi_vo_dev.h"

// The timing of an HD output mode (vgaMode).
struct VgaModeTiming {
  uint32_t vgaMode;
  uint32_t width, height;
  int32_t sync;
};
// The row of `vgaMode`; every mode the table lacks runs 1280 x 1024 at 60 Hz.
VgaModeTiming VgaModeTimingOf(uint32_t vgaMode);
// 103, 105, 107 and 111: the modes a start or a change accepts.
bool IsValidVgaMode(uint32_t vgaMode);
// True when the double-frame rule switches double frame off on this chip.
bool DoubleFrameOff();

void GetVoCfg_HD(uint32_t voDev, VO_PUB_ATTR_S* pPub, VO_VIDEO_LAYER_ATTR_S* pLayer);
void GetVoCfg_SD(uint32_t voDev, VO_PUB_ATTR_S* pPub, VO_VIDEO_LAYER_ATTR_S* pLayer);
