// What the system start uses of decoding and playback.
#pragma once

#include <cstdint>

// Decoder channels below this number take the SD display binding; the start sets
// it to 0 on the variants 20 to 48.
extern uint32_t g_SdDispDecThreshold;

int32_t InitDecoder();
int32_t InitIpc();
int32_t InitVpssForVdec();
int32_t DSP_recoder_init();
