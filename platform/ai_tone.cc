/*
 * Computes each tone sample from its index alone, keeping no state.
 */
#include "platform/ai_tone.h"

#include <cmath>

namespace plat {

int16_t AiToneSample(uint64_t index, uint32_t sampleRate) {
  const double kTwoPi = 6.283185307179586;
  const uint64_t period = sampleRate ? sampleRate : 8000;
  // Wrapping each second is seamless, as it holds 1000 whole cycles.
  const double phase = kTwoPi * kAiToneHz * static_cast<double>(index % period) / static_cast<double>(period);
  return static_cast<int16_t>(std::lround(kAiToneAmplitude * std::sin(phase)));
}

}  // namespace plat
