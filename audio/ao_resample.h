// Resampling between a source rate and an AO (or AI) channel's rate.
#pragma once

#include <cstdint>

// Equal rates: resampling off. Otherwise the type of the ratio (1, 3, 5: the
// destination 2, 4, 6 times the source; 2, 4, 6 the other way) is configured.
// The platform result, or -1 for a ratio without a type.
int32_t CheckAndConfigAoResample(int32_t aoDev, int32_t aoChn, uint32_t srcRate, uint32_t dstRate);
int32_t ConfigAoResample(int32_t aoDev, int32_t aoChn, uint32_t srcRate, uint32_t type, uint32_t inSamples);
int32_t ConfigAiResample(int32_t aiDev, int32_t aiChn, uint32_t inRate, uint32_t type, uint32_t inSamples);
