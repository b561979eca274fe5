// VI device attributes that follow from the decoder chips' output ports, the device
// set-up of every board, and the capture attributes of SD-path channels.
#pragma once

#include <cstdint>

#include "vin/vi_param.h"

void GetViDev_Mux(int32_t viDev, VI_DEV_ATTR_S* attr, int32_t intfMode, int32_t workMode, int32_t clkFlag);
void GetViDev_HD(uint32_t chan, int32_t viDev, VI_DEV_ATTR_S* attr, int32_t clkFlag, int32_t intfMode);
void GetViDev_SD(int32_t viDev, VI_DEV_ATTR_S* attr);
// Sets up and enables every VI device of the board; the last device's result.
int32_t InitViDev();
// The main and minor attributes of `chan` for its current standard.
void FillViChnAttr(uint32_t chan, ViChnAttr* pMain, ViChnAttr* pMinor);
// HI_MPI_VI_SetDevAttr then HI_MPI_VI_EnableDev; 0, -1 or the platform's code.
int32_t SetViDevAttrAndEnable(int32_t viDev, const VI_DEV_ATTR_S* attr);
