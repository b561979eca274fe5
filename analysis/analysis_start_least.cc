// The analysis services' start routines before they are built: each notes that it
// ran and succeeds.
#include "analysis/analysis_start.h"
#include "core/start_trace.h"

int32_t InitAnalyseParam(uint32_t) { return StartTraceNote(__func__); }
