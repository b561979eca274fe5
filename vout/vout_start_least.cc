// The display side's start routines before the subsystem is built: each notes that
// it ran and succeeds.
#include "core/start_trace.h"
#include "vout/vout_start.h"

uint32_t bHaveCvbsVo = 1;
uint32_t g_SdStandard = 1;

int32_t StopVoOutput() { return StartTraceNote(__func__); }
int32_t AllocMenuBuf() { return StartTraceNote(__func__); }
int32_t InitVo() { return StartTraceNote(__func__); }
