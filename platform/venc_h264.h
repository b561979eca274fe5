// The H.264 encoder behind a VENC channel: OpenH264 set up from the channel
// attributes. Every output NAL unit starts with a 4-byte start code.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/mpi_venc.h"

namespace plat {

struct H264Nal {
  std::vector<uint8_t> bytes;  // start code included
  uint32_t type;
};

struct H264Frame {
  std::vector<H264Nal> nals;
  bool key = false;
  uint32_t refSlice = H264E_REFSLICE_FOR_4X;  // the frame's reference slice kind
};

class H264Encoder {
 public:
  H264Encoder() = default;
  ~H264Encoder();
  H264Encoder(const H264Encoder&) = delete;
  H264Encoder& operator=(const H264Encoder&) = delete;

  // (Re)opens the encoder for the attributes and reference mode; false when OpenH264
  // refuses them. The layered mode (kVencRefModeLayered) is three temporal layers:
  // the top one is referenced by no frame and carries nal_ref_idc 0.
  bool Open(const VENC_CHN_ATTR_S& attr, uint32_t fps, uint32_t refMode = 0);
  void Close();
  bool IsOpen() const { return enc_ != nullptr; }
  // Encodes one picture (semi-planar input, cropped or padded to the encoded size),
  // as a key frame when `idr`; a skipped picture gives an empty frame. An SPS carries
  // the timing of `vui` when its timing_info_present_flag is set. False on an
  // encoder failure.
  bool Encode(const VENC_PIC_S& pic, bool idr, H264Frame* out, const VENC_PARAM_H264_VUI_S& vui = {});

 private:
  void* enc_ = nullptr;  // ISVCEncoder
  uint32_t width_ = 0, height_ = 0;
  bool layered_ = false;
  // Layered streams: OpenH264 rounds its key-frame period to whole groups of four,
  // so key frames are forced here, every gop_ pictures.
  uint32_t gop_ = 1;
  uint32_t sinceKey_ = 0;
  std::vector<uint8_t> i420_;
};

// The frame rate a rate-control block asks for (fractional rates give 1).
uint32_t TargetFps(const VENC_CHN_ATTR_S& attr);

}  // namespace plat
