/*
 * Builds the watermark frame, samples a video frame's slice and wraps the enciphered result in a
 * private block. The text goes in before the time, which overwrites its first four bytes; the CRC
 * of the sample completes the check block that serves as cipher key.
 */
#include "venc/pack/watermark.h"

#include <cstring>

#include "venc/pack/byte_io.h"
#include "venc/pack/crc32.h"

namespace {
constexpr uint32_t kSearchLen = 65;
constexpr uint32_t kHalf = kWaterMarkSampleSize / 2;
}  // namespace

void BuildWaterMarkFrame(uint8_t frame[kWaterMarkFrameSize],
                         const uint8_t text[kWaterMarkTextSize]) {
  pack::ByteWriter w(frame, kWaterMarkFrameSize);
  w.PutBytes("TVRXO", 5);
  w.Put8(0x00);
  w.PutBytes(text, kWaterMarkTextSize);
  w.Fill(0xFF, 10);
}

void SetWaterMarkTime(uint8_t frame[kWaterMarkFrameSize], uint32_t packedDateTime) {
  pack::ByteWriter w(frame + 6, 4);
  w.PutLe32(packedDateTime);
}

bool WaterMarkSample(const uint8_t* frame, uint32_t len, uint8_t sample[kWaterMarkSampleSize]) {
  if (frame == nullptr || len < 5) return false;
  // The two limits meet at 70 bytes, where len - 5 is 65. In shorter frames the search stops
  // early, which keeps frame[i + 3] inside the frame.
  const uint32_t limit = len < 70 ? len - 5 : kSearchLen;
  for (uint32_t i = 0; i < limit; ++i) {
    if (frame[i] != 0 || frame[i + 1] != 0 || frame[i + 2] != 1) continue;
    const uint32_t type = frame[i + 3] & 0x1F;
    if (type != 1 && type != 5) continue;
    const uint32_t hdr = i + 3;
    const uint32_t tail = len - hdr;
    // With 17 bytes left, for example, 15 zeros pad the first half, and the second half repeats
    // it.
    if (tail < kHalf) {
      std::memset(sample, 0, kWaterMarkSampleSize);
      std::memcpy(sample, frame + hdr, tail);
      std::memcpy(sample + kHalf, sample, kHalf);
    } else {
      std::memcpy(sample, frame + hdr, kHalf);
      std::memcpy(sample + kHalf, frame + len - kHalf, kHalf);
    }
    return true;
  }
  return false;
}

void MakeWaterMarkCrcBlock(const WaterMarkInfo& info, const uint8_t sample[kWaterMarkSampleSize],
                           uint8_t out[kWaterMarkCheckSize]) {
  pack::ByteWriter w(out, kWaterMarkCheckSize);
  w.PutBytes(info.check, sizeof info.check);
  w.PutLe32(Crc32Mpeg2(sample, kWaterMarkSampleSize));
}

void WaterMarkBlockHead(uint8_t out[16], uint32_t frameCounter) {
  pack::ByteWriter w(out, 16);
  w.PutBe16(0x0002);
  // The size in 32-bit words of what follows these first four bytes: 92 / 4 = 23.
  w.PutBe16((kWaterMarkFrameSize + 12) / 4);
  w.PutBe24(0x000280);
  // The counter is split around a 0xFF byte: 0x00012345 gives 00 01 FF 23 45.
  w.PutBe16(frameCounter >> 16);
  w.Put8(0xFF);
  w.PutBe16(frameCounter);
  w.PutBe16(0xE0F1);
  w.PutBe16(0xF000 | kWaterMarkFrameSize);
}

int32_t BuildWaterMarkBlock(const uint8_t frame[kWaterMarkFrameSize],
                            const uint8_t key[kWaterMarkCheckSize], uint32_t frameCounter,
                            AesEcbFn cipher, void* ctx, uint8_t out[kWaterMarkBlockSize]) {
  // The head is written before the cipher runs, so it is in out even when -1 is returned.
  WaterMarkBlockHead(out, frameCounter);
  if (cipher == nullptr || cipher(ctx, key, frame, out + 16, kWaterMarkFrameSize) != 0) return -1;
  return 0;
}
