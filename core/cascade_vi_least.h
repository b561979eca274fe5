// What the cascade PCIV paths call of the video input and the OSD that those
// subsystems do not offer yet. The definitions in cascade_vi_least.cc are weak, so
// the subsystems' own ones take their place once they exist.
#pragma once

#include <cstdint>

// The double-VPSS re-plan is the video input's own (ReconfigDoubleVpss).
#include "vin/vpss_double.h"
// Sets the automatic colour of the OSD characters of input channel `chan` from the
// flags of a further chip (16 lines of 88 cells, 1 white); true when any changed.
bool SetOsdAutoColorFromFlags(uint32_t chan, const uint8_t* flags);
// Draws the OSD lines of input channel `chan` again.
int32_t RenderOsdLines(uint32_t chan);
