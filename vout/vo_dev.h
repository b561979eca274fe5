// Start and stop of the VO devices and their video layers.
#pragma once

#include <cstdint>

#include "platform/mpi_vo_dev.h"

void InitVoDev(uint32_t voDev);
int32_t StartVoDevice(uint32_t voDev, const VO_PUB_ATTR_S* pPub);
int32_t StartVoDevAndLayer(uint32_t voDev, const VO_PUB_ATTR_S* pPub, const VO_VIDEO_LAYER_ATTR_S* pLayer);
int32_t StopVoDevice(uint32_t voDev);
int32_t StartVoVideoLayer(uint32_t voDev, const VO_VIDEO_LAYER_ATTR_S* pLayer);
// Sets display `disp`'s DispCsc to 50 for all four values and applies it.
void ApplyDefaultDispCsc(uint32_t disp);
