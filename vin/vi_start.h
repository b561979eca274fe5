// Video input start-up.
#pragma once

#include <cstdint>

#include "vin/vi_param.h"

// The zoom groups of cascade position 0 (0xFFFFFFFF: none).
extern uint32_t g_LiveZoomVpssGrp;
extern uint32_t g_DecZoomVpssGrp;
// The per-channel equaliser state.
extern uint32_t g_EqState[kViParamCnt];

// Sets up and starts every served VI channel and the cascade input.
int32_t InitViChn();
// The VIU clock choice after a channel start on the SDI variants.
int32_t ReConfigViuClk(uint32_t chan);
