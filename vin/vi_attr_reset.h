// The VI channel attributes of a channel re-applied from its main encoder's
// parameters (the resolution code and frame rate the host set last).
#pragma once

#include <cstdint>

void ResetViChnAttr(uint32_t chan);
// The VPSS group the encoder start-up made for the channel's main encoder (the group
// whose pre-scaling ResetViChnAttr switches).
void SetViEncVpssGrp(uint32_t chan, uint32_t grp);
uint32_t GetViEncVpssGrp(uint32_t chan);
