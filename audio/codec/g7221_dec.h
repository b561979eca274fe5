// G.722.1 decoder (7 kHz, 16 kHz output) at 16, 24 or 32 kbit/s; each call
// decodes two frames (40 ms, 640 samples).
#pragma once

#include <cstdint>

#include "audio/codec/codec_types.h"

struct G722DecParam {
  uint32_t bitRate;  // 16000, 24000 or 32000
};

struct G722DecIo {
  const uint8_t* in;  // 16-bit words, little-endian, first bit in the top of the first word
  int16_t* out;       // 640 samples
  uint32_t inLen;     // bytes
  uint32_t inUsed;    // result
  uint32_t outLen;    // result, bytes
};

constexpr uint32_t kG722DecMemSize = 4324;

LibResult ZEV_G722DEC_GetMemSize(const G722DecParam* param, CodecMemTab* memtab);
LibResult ZEV_G722DEC_Create(const G722DecParam* param, CodecMemTab* memtab, void** handle);
LibResult ZEV_G722DEC_Decode(void* handle, G722DecIo* io);
uint32_t ZEV_G722DEC_GetVersion();
