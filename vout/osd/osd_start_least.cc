// The OSD's start routine before the subsystem is built: notes that it ran.
#include "core/start_trace.h"
#include "vout/osd/osd_start.h"

uint8_t* g_pOsdAsciiFont = nullptr;
uint8_t* g_pOsdFontLib = nullptr;

int32_t InitOsd() { return StartTraceNote(__func__); }
