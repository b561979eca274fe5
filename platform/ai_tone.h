// The AI stand-in's input: every AI channel hears a steady sine tone.
#pragma once

#include <cstdint>

namespace plat {

inline constexpr uint32_t kAiToneHz = 1000;
inline constexpr int32_t kAiToneAmplitude = 8000;

// Sample `index` (counted from the channel's first) at `sampleRate`.
int16_t AiToneSample(uint64_t index, uint32_t sampleRate);

}  // namespace plat
