// What the system start and the control core use of the video input.
#pragma once

#include <atomic>
#include <cstdint>

#include "vin/vi_param.h"

// The standard flag of the video input: 1 unless the host's video standard is PAL.
extern uint32_t g_ViStdNtsc;
// Coax PTZ exchange period of each channel; the start sets every one to 1.
extern std::atomic<uint32_t> coaxPeriod[kViParamCnt];
// Build number of the HD decoder chip, read by GetTp2802Build.
extern uint32_t tpBuild;

int32_t InsmodTp2823();
int32_t GetTp2802Build();
int32_t InitVi();
// Tells the HD decoder chip that coax PTZ keepalives start.
int32_t SendCoaxPtzStart();
void* tskPtzBumpPeriod(void*);
void* tskPtzFreqSync(void*);
int32_t SendAdBuildToMaster();

// Refresh the SDI status word of a channel (boardType 22, 25 and 26).
void GetSdiStat_I2cRx(uint32_t chan);
void GetSdiStat_Mv4101(uint32_t chan);
void GetSdiStat_Cx25930(uint32_t chan);
