// The decoder side's start routines before the subsystem is built: each notes that
// it ran and succeeds.
#include "core/start_trace.h"
#include "vdec/vdec_start.h"

uint32_t g_SdDispDecThreshold = 32;

int32_t InitIpc() { return StartTraceNote(__func__); }
int32_t DSP_recoder_init() { return StartTraceNote(__func__); }
