// The SPS is read field by field only as far as the VUI timing; the bits before and
// after it are copied as they are, so nothing else of the SPS changes.
#include "platform/h264_vui.h"

#include "venc/pack/byte_io.h"

namespace plat {

namespace {

constexpr size_t kNalHead = 5;  // start code and header byte
constexpr uint32_t kNalSps = 7;

// The bits of an RBSP by position; a read past the end marks the reader bad.
struct RbspBits {
  const std::vector<uint8_t>& d;
  size_t pos = 0;
  bool bad = false;

  uint32_t At(size_t i) const { return (d[i >> 3] >> (7 - (i & 7))) & 1; }
  uint32_t Bit() {
    if (pos >= d.size() * 8) {
      bad = true;
      return 0;
    }
    return At(pos++);
  }
  uint32_t Bits(uint32_t n) {
    uint32_t v = 0;
    while (n--) v = v << 1 | Bit();
    return v;
  }
  uint32_t Ue() {
    uint32_t zeros = 0;
    while (!Bit()) {
      if (bad || ++zeros > 31) {
        bad = true;
        return 0;
      }
    }
    return static_cast<uint32_t>((uint64_t{1} << zeros) - 1 + Bits(zeros));
  }
};

std::vector<uint8_t> Unescape(const uint8_t* p, size_t n) {
  std::vector<uint8_t> out;
  out.reserve(n);
  uint32_t zeros = 0;
  for (size_t i = 0; i < n; ++i) {
    if (zeros >= 2 && p[i] == 3) {
      zeros = 0;
      continue;
    }
    out.push_back(p[i]);
    zeros = p[i] == 0 ? zeros + 1 : 0;
  }
  return out;
}

void Escape(const uint8_t* p, size_t n, std::vector<uint8_t>* out) {
  uint32_t zeros = 0;
  for (size_t i = 0; i < n; ++i) {
    if (zeros >= 2 && p[i] <= 3) {
      out->push_back(3);
      zeros = 0;
    }
    out->push_back(p[i]);
    zeros = p[i] == 0 ? zeros + 1 : 0;
  }
}

bool HasChromaInfo(uint32_t profile) {
  for (uint32_t p : {100u, 110u, 122u, 244u, 44u, 83u, 86u, 118u, 128u, 138u, 139u, 134u, 135u})
    if (p == profile) return true;
  return false;
}

// Where the fields around the VUI timing lie in an SPS RBSP (bit positions).
struct SpsLayout {
  size_t vuiFlag;      // vui_parameters_present_flag
  bool hasVui;
  size_t timingFlag;   // timing_info_present_flag (with VUI)
  size_t afterTiming;  // the first bit after the timing fields (with VUI)
  size_t stopBit;      // rbsp_stop_one_bit
};

bool Layout(const std::vector<uint8_t>& rbsp, SpsLayout* l) {
  RbspBits r{rbsp};
  const uint32_t profile = r.Bits(8);
  r.Bits(16);  // constraint flags, level
  r.Ue();      // seq_parameter_set_id
  if (HasChromaInfo(profile)) {
    if (r.Ue() == 3) r.Bit();  // chroma_format_idc, separate_colour_plane_flag
    r.Ue();
    r.Ue();                     // bit depths
    r.Bit();                    // qpprime_y_zero_transform_bypass_flag
    if (r.Bit()) return false;  // seq_scaling_matrix_present_flag
  }
  r.Ue();  // log2_max_frame_num_minus4
  const uint32_t pocType = r.Ue();
  if (pocType == 0) {
    r.Ue();
  } else if (pocType == 1) {
    r.Bit();
    r.Ue();  // offsets as se(v): the same bits as ue(v)
    r.Ue();
    const uint32_t cycle = r.Ue();
    if (cycle > 255) return false;
    for (uint32_t i = 0; i < cycle; ++i) r.Ue();
  }
  r.Ue();   // max_num_ref_frames
  r.Bit();  // gaps_in_frame_num_value_allowed_flag
  r.Ue();
  r.Ue();  // picture size in macroblocks
  if (!r.Bit()) r.Bit();  // frame_mbs_only_flag, mb_adaptive_frame_field_flag
  r.Bit();                // direct_8x8_inference_flag
  if (r.Bit())
    for (int i = 0; i < 4; ++i) r.Ue();  // frame cropping
  l->vuiFlag = r.pos;
  l->hasVui = r.Bit() != 0;
  if (l->hasVui) {
    if (r.Bit() && r.Bits(8) == 255) r.Bits(32);  // aspect ratio (extended SAR)
    if (r.Bit()) r.Bit();                          // overscan
    if (r.Bit()) {                                 // video signal type
      r.Bits(4);
      if (r.Bit()) r.Bits(24);  // colour description
    }
    if (r.Bit()) {  // chroma location
      r.Ue();
      r.Ue();
    }
    l->timingFlag = r.pos;
    if (r.Bit()) {
      r.Bits(32);
      r.Bits(32);
      r.Bit();
    }
    l->afterTiming = r.pos;
  }
  if (r.bad) return false;
  size_t last = rbsp.size() * 8;
  while (last > r.pos && !r.At(last - 1)) --last;
  if (last <= r.pos || (!l->hasVui && last != r.pos + 1)) return false;
  l->stopBit = last - 1;
  return true;
}

}  // namespace

bool SpsSetVuiTiming(std::vector<uint8_t>* nal, const VENC_PARAM_H264_VUI_S& vui) {
  if (nal->size() <= kNalHead || ((*nal)[4] & 0x1F) != kNalSps) return false;
  const std::vector<uint8_t> rbsp = Unescape(nal->data() + kNalHead, nal->size() - kNalHead);
  SpsLayout l{};
  if (!Layout(rbsp, &l)) return false;
  const RbspBits in{rbsp};
  std::vector<uint8_t> out(rbsp.size() + 16);
  pack::ByteWriter bytes(out.data(), out.size());
  {
    pack::BitWriter w(bytes);
    auto copy = [&](size_t from, size_t to) {
      for (size_t i = from; i < to; ++i) w.Put(1, in.At(i));
    };
    copy(0, l.vuiFlag);
    w.Put(1, 1);
    if (l.hasVui)
      copy(l.vuiFlag + 1, l.timingFlag);
    else
      w.Put(4, 0);  // no aspect ratio, overscan, video signal or chroma location
    w.Put(1, vui.timing_info_present_flag ? 1 : 0);
    if (vui.timing_info_present_flag) {
      w.Put(32, vui.num_units_in_tick);
      w.Put(32, vui.time_scale);
      w.Put(1, vui.fixed_frame_rate_flag ? 1 : 0);
    }
    if (l.hasVui)
      copy(l.afterTiming, l.stopBit);
    else
      w.Put(4, 0);  // no HRD, no picture structure, no bitstream restriction
    w.Put(1, 1);    // rbsp_stop_one_bit
    w.Flush();
  }
  if (!bytes.Ok()) return false;
  std::vector<uint8_t> unit(nal->begin(), nal->begin() + kNalHead);
  Escape(out.data(), bytes.Pos(), &unit);
  nal->swap(unit);
  return true;
}

}  // namespace plat
