// Start, stop and re-parameterise one VI channel, and VPSS pre-scaling of a group.
#pragma once

#include <cstdint>

#include "vin/vi_param.h"

inline constexpr int32_t kCascadeViChn = 4;

int32_t StartViByChn(uint32_t chan, ViChnAttr* pMain, ViChnAttr* pMinor, uint32_t bCascade);
int32_t enable_ViChan(uint32_t chan);
int32_t StopViByChn(uint32_t chan);
// Re-applies the attributes of a running SD channel after its main encoder's
// resolution code `resCode` or frame rate `encFps` changed; `encVpssGrp` is the
// group of the channel's main encoder.
void ResetViChnAttrFor(uint32_t chan, uint32_t resCode, uint32_t encFps, uint32_t encVpssGrp);
int32_t ConfigPreScale(uint32_t chan, uint32_t vpssGrp, uint32_t bScale);
// Forgets the pre-scale state of every group (tests).
void ResetPreScaleState();
