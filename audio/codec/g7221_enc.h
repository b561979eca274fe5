// G.722.1 encoder (7 kHz, 16 kHz mono input) at 16, 24 or 32 kbit/s; each
// call encodes two frames (640 samples).
#pragma once

#include <cstdint>

#include "audio/codec/codec_types.h"

struct G722EncParam {
  uint32_t sampleRate;  // must be 16000
  uint32_t channels;    // must be 1
  uint32_t bitRate;     // 16000, 24000 or 32000
};

struct G722EncIo {
  const int16_t* in;  // 640 samples
  uint8_t* out;       // 2 x bitRate / 400 bytes
  uint32_t outLen;    // result, bytes (added to)
};

constexpr uint32_t kG722EncMemSize = 4544;

LibResult ZEV_G722ENC_GetMemSize(const G722EncParam* param, CodecMemTab* memtab);
LibResult ZEV_G722ENC_GetInFrameSize(uint32_t* bytes);
LibResult ZEV_G722ENC_Create(const G722EncParam* param, CodecMemTab* memtab, void** handle);
LibResult ZEV_G722ENC_Encode(void* handle, G722EncIo* io);
