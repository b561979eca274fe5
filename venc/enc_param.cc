/*
 * Computes encoder settings from plain numbers and keeps no state: default blocks, bit rate
 * limits, target rates, QP ranges and buffer sizes. Frame rates share one coding throughout: a
 * value up to 0xFFFF is whole frames per second, while a larger one carries a denominator in its
 * upper half, so 0x00020001 is one frame in two seconds.
 */
#include "venc/enc_param.h"

#include "core/vi_type.h"

const EncResolution* FindEncResolution(uint32_t code) {
  for (const EncResolution& r : kEncResolutions)
    if (r.code == code) return &r;
  return nullptr;
}

EncParam EncParamTemplate(uint32_t which) {
  EncParam p{};
  p.word0 = 4;
  p.word2 = 1;
  p.word3 = 0x1011;
  p.word16 = 8;
  p.streamType = kStreamVideo;
  p.bCbr = 1;
  p.frameRate = 0;
  p.IFrameInterval = 25;
  switch (which) {
    case 1:
      p.resolution = ENC_RES_CIF;
      p.quality = 15;
      p.bitRate = 524288;
      break;
    case 3:
      p.resolution = ENC_RES_1080P;
      p.quality = 8;
      p.bitRate = 8388608;
      break;
    default:
      p.resolution = ENC_RES_D1;
      p.quality = 8;
      p.bitRate = 2097152;
      break;
  }
  return p;
}

// The low half is the numerator. 25 on an SD input gives 25 * 256000 = 6400000; 0x00020001 gives
// 196608 on SD and 4096000 / 2 = 2048000 on HD types 46 to 48.
uint32_t EncBitRateCap(uint32_t frameRate, bool hdInput, uint32_t viType) {
  const uint32_t n = frameRate & 0xFFFF;
  if (n == 0) return 0;
  if (n == 1) {
    const uint32_t d = (frameRate >> 16) & 0xFFF;
    if (hdInput) return (viType >= 46 && viType <= 48 ? 4096000u : 9830400u) / (d ? d : 1);
    switch (d) {
      case 0: return 262144;
      case 2: return 196608;
      case 4: return 65536;
      case 8: return 32768;
      case 16: return 16384;
      default: return 0;
    }
  }
  return n * (hdInput ? 1500000u : 256000u);
}

// Fractional rates pass unchanged. Asking 60 of an HD sub stream with 50 input frames is first cut
// to 50, then, being over 30, set to 25.
uint32_t EncTargetFps(uint32_t frameRate, uint32_t inFps, bool sub, bool hdInput) {
  uint32_t f = frameRate;
  if (f == 0 || (f <= 0xFFFF && f > inFps)) f = inFps;
  if (sub && hdInput && f <= 0xFFFF && f > 30) f = inFps / 2;
  return f;
}

uint32_t EncKbps(const EncParam& p, uint32_t fps) {
  if (fps == kFrameRateOnePer16s) return 16;
  // Audio's 65536 is taken off the total: 524288 leaves 448 for video.
  if (p.streamType == kStreamVideoAudio) return p.bitRate > 65536 ? (p.bitRate - 65536) / 1024 : 32;
  return p.bitRate / 1024;
}

void EncVbrQp(uint32_t q, uint32_t* maxQp, uint32_t* minQp) {
  if (q <= 11) {
    *maxQp = 35;
    *minQp = q + 12;
  } else if (q <= 14) {
    *maxQp = 40;
    *minQp = q + 16;
  } else {
    *maxQp = 45;
    *minQp = q + 20;
  }
  // A quality far above the table would put the minimum above the maximum.
  if (*minQp > *maxQp) *minQp = *maxQp;
}

uint32_t EncStreamBufSize(uint32_t resolution, uint32_t viType) {
  switch (resolution) {
    case ENC_RES_720P:
    case ENC_RES_1080P:
      return viType >= 46 && viType <= 48 ? 1024000 : 2457600;
    case ENC_RES_D1:
    case ENC_RES_960H:
    case ENC_RES_VGA:
      return 655360;
    default:
      return 245760;
  }
}
