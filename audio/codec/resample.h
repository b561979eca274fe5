// Sample-rate conversion of 16-bit mono PCM, one fixed-size input frame per
// call, into a caller-provided block: linear (mode 0) or bandlimited
// interpolation with a small (1, 2) or large (3, 4) filter, the even modes
// interpolating the filter coefficients.
#pragma once

#include <cstdint>

#include "audio/codec/codec_types.h"

struct ResampleParam {
  uint32_t mode;           // 0..4
  uint32_t frameLen;       // input samples per call, not 0
  uint32_t inRate;
  uint32_t outRate;
  uint32_t inFrameBytes;   // result of GetMemSize: 2 x frameLen
  uint32_t outFrameBytes;  // result of GetMemSize: the largest output frame
};

struct ResampleIo {
  const int16_t* in;
  int16_t* out;
  uint32_t outCount;  // result: output samples
};

constexpr uint32_t kResampleMaxMode = 4;

LibResult ZEV_Resample_GetMemSize(ResampleParam* param, CodecMemTab* memtab);
LibResult ZEV_Resample_Creat(const ResampleParam* param, CodecMemTab* memtab, void** handle);
// 0 with output, 1 while only buffering, else an error.
LibResult ZEV_Resample_Process(void* handle, ResampleIo* io);
uint32_t ZEV_Resample_GetVersion();
