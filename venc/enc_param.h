// The host's 72-byte encoder parameter block `EncParam`, the start-up templates, the
// resolution codes and the bit-rate caps: pure data and arithmetic, no platform.
#pragma once

#include <cstddef>
#include <cstdint>

struct EncParam {
  uint32_t word0;       // carried and echoed
  uint32_t streamType;  // 0x1001 video only, 0x1003 video with audio
  uint32_t word2, word3;
  uint32_t resolution;  // EncResolutionCode
  uint32_t quality;     // variable bit rate: smaller is better
  uint32_t word6, word7;
  uint32_t bCbr;
  uint32_t bitRate;    // bits per second
  uint32_t frameRate;  // 0 the input's; 1-0xFFFF fps; above: (denominator << 16) | 1
  uint32_t IFrameInterval;
  uint32_t packWord12, packWord13, packWord14;  // read by the packers (13: mux rate)
  uint32_t encFlags;  // bit 2 watermark
  uint32_t word16, word17;
};
static_assert(sizeof(EncParam) == 72);
static_assert(offsetof(EncParam, streamType) == 4);
static_assert(offsetof(EncParam, resolution) == 16);
static_assert(offsetof(EncParam, bCbr) == 32);
static_assert(offsetof(EncParam, frameRate) == 40);
static_assert(offsetof(EncParam, IFrameInterval) == 44);
static_assert(offsetof(EncParam, packWord12) == 48);
static_assert(offsetof(EncParam, encFlags) == 60);
static_assert(offsetof(EncParam, word17) == 68);

inline constexpr uint32_t kStreamVideo = 0x1001;
inline constexpr uint32_t kStreamVideoAudio = 0x1003;
inline constexpr uint32_t kEncFlagWaterMark = 0x4;
inline constexpr uint32_t kFrameRateOnePer16s = 0x00100001;

enum EncResolutionCode : uint32_t {
  ENC_RES_CIF = 0x1001,
  ENC_RES_QCIF = 0x1002,
  ENC_RES_D1 = 0x1003,
  ENC_RES_2CIF = 0x1004,
  ENC_RES_QVGA = 0x1006,
  ENC_RES_VGA = 0x1010,
  ENC_RES_720P = 0x1013,
  ENC_RES_1080P = 0x101B,
  ENC_RES_960H = 0x1024,
};

// A resolution: fixed width; the height is fixed, or the SD reference height divided
// by sdDiv when height is 0.
struct EncResolution {
  uint32_t code;
  uint32_t width;
  uint32_t height;
  uint32_t sdDiv;
};
inline constexpr EncResolution kEncResolutions[] = {
    {ENC_RES_CIF, 352, 0, 2},   {ENC_RES_QCIF, 176, 0, 4},  {ENC_RES_D1, 704, 0, 1},
    {ENC_RES_2CIF, 704, 0, 2},  {ENC_RES_QVGA, 320, 240, 0}, {ENC_RES_VGA, 640, 480, 0},
    {ENC_RES_720P, 1280, 720, 0}, {ENC_RES_1080P, 1920, 1080, 0}, {ENC_RES_960H, 960, 0, 1},
};
const EncResolution* FindEncResolution(uint32_t code);

// The three start-up templates (1 sub CIF, 2 D1, 3 1080P).
EncParam EncParamTemplate(uint32_t which);

// The highest bit rate of a frame rate; 0 for no cap.
uint32_t EncBitRateCap(uint32_t frameRate, bool hdInput, uint32_t viType);

// Frame rate rules: the rate to encode at for a record of an input at inFps.
uint32_t EncTargetFps(uint32_t frameRate, uint32_t inFps, bool sub, bool hdInput);
// Bit rate in kbit/s for the platform.
uint32_t EncKbps(const EncParam& p, uint32_t fps);
// QP range of variable bit rate by quality.
void EncVbrQp(uint32_t quality, uint32_t* maxQp, uint32_t* minQp);
// The stream buffer size of a resolution code.
uint32_t EncStreamBufSize(uint32_t resolution, uint32_t viType);
