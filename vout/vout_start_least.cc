// The display side's start routines not built yet: each notes that it ran and succeeds.
#include "core/start_trace.h"
#include "vout/vout_start.h"

int32_t AllocMenuBuf() { return StartTraceNote(__func__); }
