// Audio's start routine before the subsystem is built: notes that it ran.
#include "audio/audio_start.h"
#include "core/start_trace.h"

uint32_t g_AudioG711Law = 0;

int32_t InitAudio() { return StartTraceNote(__func__); }
