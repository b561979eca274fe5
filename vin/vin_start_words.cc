// Module words of the video input's start that no other file owns.
#include "vin/vin_start.h"

uint32_t g_ViStdNtsc = 1;
std::atomic<uint32_t> coaxPeriod[kViParamCnt];
uint32_t tpBuild;
