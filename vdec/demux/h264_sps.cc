/*
 * Turns an SPS NAL unit into picture size, cropping, interlacing, reference count and frame rate.
 * H264_ParseSps finds the NAL header behind the start code, has the payload copied to a stack
 * buffer without its emulation-prevention bytes, and gives a bit reader over that copy to
 * AVCDEC_interpret_sps. The fields have no fixed positions, so each must be read in stream order
 * even when its value is dropped. Reader errors collect in r->error and are tested once, behind
 * the last field that is required. PicInfo may be partly written on a 0 result and counts only
 * after a 1.
 */
#include "vdec/demux/h264_sps.h"

#include <initializer_list>

namespace {

constexpr uint32_t kMaxRefFrames = 16;
// Bounds a loop whose count comes from the stream; a longer cycle rejects the SPS.
constexpr uint32_t kMaxPocCycle = 128;

bool ProfileKnown(uint32_t p) {
  for (uint32_t k : {66u, 77u, 88u, 100u, 110u, 122u, 244u, 44u}) {
    if (p == k) return true;
  }
  return false;
}
// The profiles whose SPS carries chroma format, bit depths and scaling lists. A wrong answer here
// would shift every field behind them.
bool HighProfile(uint32_t p) {
  return p == 100 || p == 110 || p == 122 || p == 244 || p == 44;
}

// The values are not kept, but they must be followed to know how many bits the list takes. Once
// next becomes 0 no more deltas are coded: a first delta of -8 gives (8 - 8 + 256) % 256 = 0, and
// the other entries use no bits.
void SkipScalingList(BitReader* r, uint32_t size) {
  int32_t last = 8, next = 8;
  for (uint32_t j = 0; j < size && !r->error; ++j) {
    if (next != 0) {
      int32_t delta = BitReadSe(r);
      // This range keeps last + delta + 256 positive, so the remainder stays within 0 to 255.
      if (delta < -128 || delta > 127) {
        r->error = 1;
        return;
      }
      next = (last + delta + 256) % 256;
    }
    if (next != 0) last = next;
  }
}

// VUI up to the timing information; leaves rate 0 without it.
void ReadVuiTiming(BitReader* r, PicInfo* info) {
  if (BitRead(r, 1)) {  // aspect_ratio_info_present_flag
    // 255 means an extended aspect ratio, with width and height following as 16 bits each.
    if (BitRead(r, 8) == 255) {
      BitRead(r, 16);
      BitRead(r, 16);
    }
  }
  if (BitRead(r, 1)) BitRead(r, 1);  // overscan
  if (BitRead(r, 1)) {               // video_signal_type_present_flag
    BitRead(r, 4);
    if (BitRead(r, 1)) BitRead(r, 24);
  }
  if (BitRead(r, 1)) {  // chroma_loc_info_present_flag
    BitReadUe(r);
    BitReadUe(r);
  }
  if (BitRead(r, 1)) {  // timing_info_present_flag
    uint32_t unitsInTick = BitRead32(r);
    uint32_t timeScale = BitRead32(r);
    // A frame lasts two ticks: 50 / (2 * 1) = 25. A zero tick count would divide by zero, so 25 is
    // taken instead. The double arithmetic keeps the doubling from overflowing 32 bits.
    info->rate = unitsInTick == 0 ? 25.0f
                                  : static_cast<float>(static_cast<double>(timeScale) /
                                                       (2.0 * unitsInTick));
  }
}

}  // namespace

uint32_t H264RemoveEmulation(const uint8_t* src, uint32_t len, uint8_t* dst, uint32_t cap) {
  uint32_t n = 0, zeros = 0;
  for (uint32_t i = 0; i < len && n < cap; ++i) {
    uint8_t b = src[i];
    if (zeros >= 2 && b == 0x03) {  // emulation prevention: drop it
      // Starting the count anew lets the next byte through as data: 00 00 03 01 becomes 00 00 01
      // and does not end the unit.
      zeros = 0;
      continue;
    }
    if (zeros >= 2 && b <= 0x01) {  // 00 00 00 / 00 00 01: the NAL unit has ended
      // The two zeros already copied belong to the next start code, so they are taken back.
      n -= 2;
      break;
    }
    zeros = b == 0 ? zeros + 1 : 0;
    dst[n++] = b;
  }
  return n;
}

int32_t AVCDEC_interpret_sps(BitReader* r, PicInfo* info, const DemuxLogSink& log) {
  uint32_t profile = BitRead(r, 8);
  if (!ProfileKnown(profile)) {
    DemuxLogf(log, "AVCDEC_interpret_sps failed: unsupported profile_idc.");
    return 0;
  }
  BitRead(r, 8);  // constraint flags
  BitRead(r, 8);  // level_idc
  if (BitReadUe(r) > 31) return 0;  // seq_parameter_set_id
  if (HighProfile(profile)) {
    if (BitReadUe(r) != 1) return 0;  // chroma_format_idc: 4:2:0 only
    if (BitReadUe(r) != 0 || BitReadUe(r) != 0) return 0;  // 8-bit only
    if (BitRead(r, 1) != 0) return 0;  // qpprime_y_zero_transform_bypass_flag
    if (BitRead(r, 1)) {               // seq_scaling_matrix_present_flag
      for (uint32_t i = 0; i < 8; ++i) {
        // Six 4x4 lists come first, then two 8x8 lists; a list whose flag is 0 has no further
        // bits.
        if (BitRead(r, 1)) SkipScalingList(r, i < 6 ? 16 : 64);
      }
    }
  }
  if (BitReadUe(r) > 12) return 0;  // log2_max_frame_num_minus4
  uint32_t pocType = BitReadUe(r);
  if (pocType == 0) {
    if (BitReadUe(r) > 12) return 0;  // log2_max_pic_order_cnt_lsb_minus4
  } else if (pocType == 1) {
    BitRead(r, 1);
    BitReadSe(r);
    BitReadSe(r);
    uint32_t cycle = BitReadUe(r);
    if (cycle > kMaxPocCycle) return 0;
    for (uint32_t i = 0; i < cycle; ++i) BitReadSe(r);
  } else if (pocType != 2) {
    DemuxLogf(log, "AVCDEC_interpret_sps failed: invalid  poc type.");
    return 0;
  }
  uint32_t refFrames = BitReadUe(r);
  BitRead(r, 1);  // gaps_in_frame_num_value_allowed_flag
  uint32_t widthMbs = BitReadUe(r) + 1;
  uint32_t heightUnits = BitReadUe(r) + 1;
  uint32_t frameMbsOnly = BitRead(r, 1);
  if (!frameMbsOnly) BitRead(r, 1);  // mb_adaptive_frame_field_flag
  BitRead(r, 1);                     // direct_8x8_inference_flag
  uint32_t crop = BitRead(r, 1);
  uint32_t cropLeft = 0, cropRight = 0, cropTop = 0, cropBottom = 0;
  if (crop) {
    cropLeft = BitReadUe(r);
    cropRight = BitReadUe(r);
    cropTop = BitReadUe(r);
    cropBottom = BitReadUe(r);
  }
  // Up to here every field is needed, so one error voids the SPS.
  if (r->error) return 0;
  if (BitRead(r, 1)) ReadVuiTiming(r, info);  // a VUI cut short keeps what it read

  uint32_t width = widthMbs * 16;
  // Without frame_mbs_only_flag a height unit covers two macroblock rows: 34 * 16 * 2 = 1088, the
  // same as 68 * 16. The vertical crop unit doubles with it, from 2 to 4 luma rows.
  uint32_t height = heightUnits * 16 * (frameMbsOnly ? 1 : 2);
  uint32_t cropUnitY = frameMbsOnly ? 2 : 4;
  // Guards the 16-bit casts below and makes sure that cropping leaves some picture.
  if (refFrames > kMaxRefFrames || width > 0xFFFF || height > 0xFFFF ||
      (cropLeft + cropRight) * 2 >= width || (cropTop + cropBottom) * cropUnitY >= height) {
    return 0;
  }
  info->refFrames = static_cast<uint8_t>(refFrames);
  // Width and height are the coded size, before cropping: 1080 lines are reported as 1088 with
  // cropBottom 8.
  info->width = static_cast<uint16_t>(width);
  info->height = static_cast<uint16_t>(height);
  info->bInterlaced = frameMbsOnly ? 0 : 1;
  info->bCrop = static_cast<uint8_t>(crop);
  info->cropRight = static_cast<uint16_t>(cropRight * 2);
  info->cropBottom = static_cast<uint16_t>(cropBottom * cropUnitY);
  return 1;
}

int32_t H264_ParseSps(const uint8_t* data, uint32_t len, PicInfo* info, const DemuxLogSink& log) {
  if (data == nullptr || info == nullptr) return 0;
  info->bFlag = 1;
  info->rate = 0;
  uint32_t nal;  // offset of the NAL header
  if (len >= 5 && data[0] == 0 && data[1] == 0 && data[2] == 0 && data[3] == 1) {
    nal = 4;
  } else if (len >= 4 && data[0] == 0 && data[1] == 0 && data[2] == 1) {
    nal = 3;
  } else {
    return 0;
  }
  // At least one payload byte must follow the header. The mask drops nal_ref_idc, so 0x27 and 0x67
  // both pass.
  if (len <= nal + 1 || (data[nal] & 0x1F) != 7) return 0;
  uint8_t rbsp[kSpsMaxBytes];
  uint32_t n = H264RemoveEmulation(data + nal + 1, len - nal - 1, rbsp, sizeof(rbsp));
  BitReader r;
  BitReaderInit(&r, rbsp, n);
  return AVCDEC_interpret_sps(&r, info, log);
}
