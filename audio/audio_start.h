// What the system start uses of audio.
#pragma once

#include <cstdint>

// The G.711 law of audio encoding and decoding: 1 A-law, 0 mu-law.
extern uint32_t g_AudioG711Law;

int32_t InitAudio();
