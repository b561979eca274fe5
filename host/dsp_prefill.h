// Takes chip `chip`'s DspInitPara block in the run's shared memory and writes the
// fields that the parameter block does not carry (decChanCnt, IpcChanCnt,
// korvan7AesCnt, ...), which the chip keeps through the unpacking.
#pragma once

#include <cstdint>
#include <string>

#include "core/wire/dsp_init_para.h"
#include "host/profile.h"

// Writes the prefill fields of `chip` into `dip`.
void PrefillDspInitPara(const ChipProfile& chip, DspInitPara* dip);
// Allocates "DspInitPara<chip>" (zeroed) and prefills it; 0, or -1 with `err`.
int32_t AllocDspInitPara(uint32_t chipId, const ChipProfile& chip, uint32_t* phys, std::string* err);
