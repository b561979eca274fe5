// The system start.
#pragma once

#include <cstdint>

#include "core/host_data.h"
#include "core/osal/osal.h"
#include "core/wire/dsp_init_para.h"

// Brings up the platform and every subsystem from `pInitPara`, then sets the ready
// flag. `pCallback` becomes the data sink of position 0. Returns 0.
int32_t InitDsp(DspInitPara* pInitPara, HostDataCallback pCallback);

// How InitDsp starts its threads (OSAL_TaskCreate by default); tests put in one that
// only records the start.
using InitDspTaskStart = int (*)(int32_t prio, int32_t stackSize, OsalEntry entry, void* arg);
void SetInitDspTaskStart(InitDspTaskStart start);
// The routine the start uses for its threads (the subsystems' start routines too).
InitDspTaskStart GetInitDspTaskStart();

// Clamps the counts and the cascade position of `dip` to the arrays they index,
// printing a line for each value changed.
void ClampInitCounts(DspInitPara* dip);
// The analysis channel count coded in reserved word 13: 1 gives 1, 16 gives 2.
uint32_t VcaChanNumFromCode(uint32_t code);
