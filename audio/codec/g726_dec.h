// G.726 ADPCM decoder, 16/24/32/40 kbit/s, linear output (twice the
// reconstructed signal). One call decodes one frame of up to 320 samples.
#pragma once

#include <cstdint>

#include "audio/codec/codec_types.h"

struct G726DecParam {
  uint32_t bitRate;     // 16000, 24000, 32000 or 40000
  uint32_t frameLen;    // samples per frame, 0 = 320, at most 320
};

struct G726DecIo {
  const uint8_t* in;    // code words, the first in the top bits of the first byte
  int16_t* out;
  uint32_t inLen;       // bytes
  uint32_t inUsed;      // result: bytes consumed
  uint32_t outLen;      // result: bytes written
  uint32_t reserved[19];
  uint32_t flags;       // bit 0: reset the decoder before this frame
};

constexpr uint32_t kG726DecMemSize = 248;
constexpr uint32_t kG726MaxFrame = 320;
constexpr uint32_t kG726FlagReset = 1;

LibResult ZEV_G726DEC_GetMemSize(const G726DecParam* param, CodecMemTab* memtab);
LibResult ZEV_G726DEC_Create(const G726DecParam* param, CodecMemTab* memtab, void** handle);
LibResult ZEV_G726DEC_Decode(void* handle, G726DecIo* io);
uint32_t ZEV_G726DEC_GetVersion();
