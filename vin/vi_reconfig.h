// Change of one input channel's standard: the input chain from the decoder chip path
// to the encoders follows the new standard (ReConfigViChnStd), and host command 228.
#pragma once

#include <cstdint>

void ReConfigViChnStd(uint32_t chan, uint32_t bRefresh);
void ReConfigVi(uint32_t chan);
int32_t ConfigMixVi(uint32_t chan);
// Field mode of the single-window displays 2-7 that show `chan`.
void RefreshViFieldMode(uint32_t chan);
