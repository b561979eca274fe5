/*
 * Scans for a layer start code, then reads the header behind it bit by bit in syntax order,
 * because each optional field shifts all that follows. The reader's error flag is tested once,
 * after the last read and before anything is stored in info.
 */
#include "vdec/demux/mpeg4_vol.h"

#include "vdec/demux/bit_reader.h"

namespace {

constexpr uint32_t kShapeRectangular = 0;
constexpr uint32_t kShapeBinaryOnly = 2;
constexpr uint32_t kShapeGrayscale = 3;
constexpr uint32_t kMinSide = 32;
constexpr uint32_t kMaxSide = 2048;

// Bits of vop_time_increment: enough for resolution - 1, at least 1.
uint32_t IncrementBits(uint32_t resolution) {
  // A resolution of 25 gives 5 bits, since 16 < 25 <= 32; 30000 gives 15.
  uint32_t bits = 1;
  while (bits < 16 && (1u << bits) < resolution) ++bits;
  return bits;
}

}  // namespace

int32_t MPEG4_ParseVol(const uint8_t* data, uint32_t len, PicInfo* info) {
  if (data == nullptr || info == nullptr || len < 12) return 0;
  // len stands for "not found": it leaves 0 bytes behind the start code, which the check after the
  // loop refuses.
  uint32_t vol = len;
  for (uint32_t i = 0; i + 4 <= len; ++i) {
    if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) continue;
    uint8_t code = data[i + 3];
    if (code == 0xB6) return 0;  // a VOP before any VOL
    if (code >= 0x20 && code <= 0x2F) {
      vol = i + 4;
      break;
    }
  }
  if (vol > len || len - vol < 9) return 0;

  BitReader r;
  BitReaderInit(&r, data + vol, len - vol);
  BitRead(&r, 1);  // random_accessible_vol
  BitRead(&r, 8);  // video_object_type_indication
  uint32_t verid = 1;
  if (BitRead(&r, 1)) {  // is_object_layer_identifier
    verid = BitRead(&r, 4);
    BitRead(&r, 3);
  }
  if (BitRead(&r, 4) == 15) BitRead(&r, 16);  // extended PAR
  uint32_t lowDelay = 1;
  if (BitRead(&r, 1)) {  // vol_control_parameters
    BitRead(&r, 2);      // chroma_format
    lowDelay = BitRead(&r, 1);
    if (BitRead(&r, 1)) {  // vbv_parameters: 79 bits
      BitRead(&r, 16);
      BitRead(&r, 16);
      BitRead(&r, 16);
      BitRead(&r, 16);
      BitRead(&r, 15);
    }
  }
  uint32_t shape = BitRead(&r, 2);
  if (shape == kShapeBinaryOnly) return 0;
  // These 4 bits exist only for grayscale shapes of later syntax versions; reading them otherwise
  // would shift the resolution.
  if (shape == kShapeGrayscale && verid != 1) BitRead(&r, 4);
  BitRead(&r, 1);  // marker
  uint32_t resolution = BitRead(&r, 16);
  BitRead(&r, 1);  // marker
  // Refused before IncrementBits, which needs at least 1.
  if (resolution == 0) return 0;
  if (BitRead(&r, 1)) BitRead(&r, IncrementBits(resolution));  // fixed_vop_rate
  uint32_t width = 0, height = 0;
  if (shape == kShapeRectangular) {
    BitRead(&r, 1);
    width = BitRead(&r, 13);
    BitRead(&r, 1);
    height = BitRead(&r, 13);
    BitRead(&r, 1);
  }
  uint32_t interlaced = BitRead(&r, 1);
  if (r.error) return 0;
  info->bFlag = static_cast<uint8_t>(lowDelay);
  info->vopTimeIncRes = resolution == 1 ? 0 : resolution;
  info->bInterlaced = static_cast<uint8_t>(interlaced);
  // Sizes outside the range fail after the three fields above are stored, so a 0 result can still
  // have changed them, but not width or height. A shape that is not rectangular ends here too,
  // with both sides still 0.
  if (width < kMinSide || width > kMaxSide || height < kMinSide || height > kMaxSide) return 0;
  info->width = static_cast<uint16_t>(width);
  info->height = static_cast<uint16_t>(height);
  return 1;
}
