// The AD chip's audio sample rate.
#pragma once

#include <cstdint>

inline constexpr unsigned long AD_SET_SAMPLE_RATE = 0x4004740B;

// Passes the rate's code to the variant's AD audio driver. 0 or -1.
int32_t ConfigAdSampleRate(uint32_t rate);
// Closes the kept AD audio device (tests).
void CloseAdAudioDev();
