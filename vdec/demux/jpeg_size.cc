/*
 * Steps from marker to marker by the length each segment carries until a frame header yields
 * height and width. The 128 bytes held back at the end keep the fixed-offset reads behind a marker
 * inside data.
 */
#include "vdec/demux/jpeg_size.h"

#include "venc/pack/byte_io.h"

namespace {

// Markers passed over by their 16-bit length.
bool SkippedByLength(uint8_t m) {
  return m == 0x01 || (m >= 0xC2 && m <= 0xD7) || (m >= 0xD9 && m <= 0xDD) ||
         (m >= 0xE0 && m <= 0xEF) || m == 0xFE;
}

}  // namespace

int32_t JPEG_GetPictureSize(const uint8_t* data, uint32_t len, PicInfo* info) {
  constexpr uint32_t kTail = 128;
  if (data == nullptr || info == nullptr || len <= kTail) return -1;
  const uint32_t limit = len - kTail;
  uint32_t i = 0;
  while (i < limit) {
    if (data[i] != 0xFF) return -1;
    while (i + 1 < limit && data[i + 1] == 0xFF) ++i;  // fill bytes
    if (i + 1 >= limit) return -1;
    uint8_t m = data[i + 1];
    if (m == 0xD8) {
      i += 2;
    } else if (m == 0xC0 || m == 0xC1) {
      // FF C0, length, precision, height, width: inside data, as i < len - 128.
      info->height = static_cast<uint16_t>(pack::RdBe16(data + i + 5));
      info->width = static_cast<uint16_t>(pack::RdBe16(data + i + 7));
      return 0;
    } else if (SkippedByLength(m)) {
      // The length counts its own two bytes, so anything below 2 is refused. FF E0 00 10 moves i
      // by 2 + 16 = 18.
      uint32_t segLen = pack::RdBe16(data + i + 2);
      if (segLen < 2) return -1;
      i += 2 + segLen;
    } else {
      return -1;
    }
  }
  return -1;
}
