// The capture frame rate of a local input and the encoder attributes that follow it.
#pragma once

#include <cstdint>

// Applies the capture frame-rate rule to the VI channel of `chan` (a large HD window
// takes every frame; 1080 inputs above 25 and 720 inputs above 30 are thinned) and,
// when the rate changed, stores it as the channel's capFps; then re-applies the
// H.264 attributes of the channel's started main and sub encoders.
//
// Takes the channel's viAttrLock for the VI part only, and then each encode record's
// encLock alone: the encoder set-up takes viAttrLock inside encLock.
void ConfigViCapFps(uint32_t chan);
