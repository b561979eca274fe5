// The watermark private frame: an 80-byte frame with the channel's watermark text and
// time, enciphered with a check block tied to the video frame's content, and sent as a
// 96-byte private block in the PS and RTP streams.
#pragma once

#include <cstddef>
#include <cstdint>

#include "venc/pack/stream_aes.h"

inline constexpr uint32_t kWaterMarkFrameSize = 80;
inline constexpr uint32_t kWaterMarkTextSize = 64;
inline constexpr uint32_t kWaterMarkBlockSize = 96;
inline constexpr uint32_t kWaterMarkSampleSize = 64;
inline constexpr uint32_t kWaterMarkCheckSize = 16;

// The 48-byte watermark information of an encode record, as the host sends it.
struct WaterMarkInfo {
  uint32_t word0;
  uint32_t sendMask;  // WaterMarkSend
  uint32_t word2;
  uint32_t size;      // must be 12
  uint8_t check[12];  // the first 12 bytes of the check block
  uint8_t spare[20];
};
static_assert(sizeof(WaterMarkInfo) == 48);

enum WaterMarkSend : uint32_t {
  WM_SEND_KEY = 0x1,
  WM_SEND_OTHER = 0x2,
};
inline constexpr uint32_t kWaterMarkInfoSize = 12;

// "TVRXO", 0x00, the 64 text bytes, ten 0xFF.
void BuildWaterMarkFrame(uint8_t frame[kWaterMarkFrameSize],
                         const uint8_t text[kWaterMarkTextSize]);
// Bytes 6-9 (the first four text bytes) become the packed date-time, little-endian.
void SetWaterMarkTime(uint8_t frame[kWaterMarkFrameSize], uint32_t packedDateTime);

// The 64-byte sample of a video frame (its packs gathered into one run): 32 bytes from
// the header of the first slice NAL unit (type 1 or 5) whose start code lies in the
// first 65 bytes, then the last 32 bytes of the frame. False when no slice starts there.
bool WaterMarkSample(const uint8_t* frame, uint32_t len, uint8_t sample[kWaterMarkSampleSize]);

// Bytes 16-27 of the information, then the CRC-32 of the sample, least significant
// byte first.
void MakeWaterMarkCrcBlock(const WaterMarkInfo& info, const uint8_t sample[kWaterMarkSampleSize],
                           uint8_t out[kWaterMarkCheckSize]);

// The 16-byte head of the private block for a video frame counter.
void WaterMarkBlockHead(uint8_t out[16], uint32_t frameCounter);

// The whole 96-byte block: the head, then the frame enciphered with the check block as
// key. Returns 0, or -1 when the cipher failed.
int32_t BuildWaterMarkBlock(const uint8_t frame[kWaterMarkFrameSize],
                            const uint8_t key[kWaterMarkCheckSize], uint32_t frameCounter,
                            AesEcbFn cipher, void* ctx, uint8_t out[kWaterMarkBlockSize]);
