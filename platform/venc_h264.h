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
};

class H264Encoder {
 public:
  H264Encoder() = default;
  ~H264Encoder();
  H264Encoder(const H264Encoder&) = delete;
  H264Encoder& operator=(const H264Encoder&) = delete;

  // (Re)opens the encoder for the attributes; false when OpenH264 refuses them.
  bool Open(const VENC_CHN_ATTR_S& attr, uint32_t fps);
  void Close();
  bool IsOpen() const { return enc_ != nullptr; }
  // Encodes one picture (semi-planar input, cropped or padded to the encoded size),
  // as a key frame when `idr`; a skipped picture gives an empty frame. False on an
  // encoder failure.
  bool Encode(const VENC_PIC_S& pic, bool idr, H264Frame* out);

 private:
  void* enc_ = nullptr;  // ISVCEncoder
  uint32_t width_ = 0, height_ = 0;
  std::vector<uint8_t> i420_;
};

// The frame rate a rate-control block asks for (fractional rates give 1).
uint32_t TargetFps(const VENC_CHN_ATTR_S& attr);

}  // namespace plat
