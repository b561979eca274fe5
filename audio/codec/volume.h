// Volume control of 16-bit mono PCM: volume 1..100 (50 = unity), gain changes
// ramped, each 128-sample block limited so its loudest sample stays in range.
#pragma once

#include <cstdint>

#include "audio/codec/codec_types.h"

struct VolumeParam {
  uint32_t channels;        // must be 1
  uint32_t sampleRate;      // 8,000..48,000
  uint32_t samplesPerFrame; // 80..4,096
  uint32_t bitsPerSample;   // must be 16
  uint8_t reserved[32];
  const int16_t* input;     // read by Process
};

// Gain of volume v (1..100) at index v - 1, in hundredths: floor(100 x 10^((v - 50) / 50)).
extern const int16_t IAD_VOLCTRL_GAIN[100];

constexpr uint32_t kVolumeMemSize = 32;
constexpr uint32_t kVolumeKeyVolume = 2;  // {uint32 1, uint32 volume}
constexpr uint32_t kVolumeKeyVersion = 7; // {uint32 version}

LibResult ZEVVA_GetMemSize(const VolumeParam* param, MemTab* memtab);
LibResult ZEVVA_Create(const VolumeParam* param, MemTab* memtab, void** handle);
LibResult ZEVVA_SetCongfig(void* handle, uint32_t key, const void* buffer, uint32_t length);
LibResult ZEVVA_GetConfig(void* handle, uint32_t key, void* buffer, uint32_t length);
// Scales param->input (param->samplesPerFrame samples) into output; outBytes is its size.
LibResult ZEVVA_Process(void* handle, const VolumeParam* param, uint32_t unused1, uint32_t unused2, int16_t* output,
                        uint32_t outBytes);
uint32_t ZEVVA_GetVersion();
