// The one DspInitPara of this chip, and where it lives.
#pragma once

#include "core/wire/dsp_init_para.h"

// Points g_pDspInitPara at the block the host emulator laid into the run's shared
// memory for this chip ("DspInitPara<chip>"), or, without one, at a zeroed block of
// process memory. Idempotent; returns g_pDspInitPara.
DspInitPara* AttachDspInitPara();
// True once the system start has set the ready flag.
bool IsDspReady();
// The region name of chip `chip`'s block in the run's shared memory.
void DspInitParaRegionName(int32_t chip, char* name, uint32_t len);
