// An NV12 picture in a plain buffer, described as the platform's video frame, for the
// benchmarks that draw, scale or compose pictures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/mpi_video.h"

struct BenchPicture {
  std::vector<uint8_t> bytes;
  VIDEO_FRAME_S frame{};
  BenchPicture(uint32_t w, uint32_t h) : bytes(w * h * 3 / 2) {
    frame.u32Width = w;
    frame.u32Height = h;
    frame.enPixelFormat = PIXEL_FORMAT_YUV_SEMIPLANAR_420;
    frame.u32Stride[0] = frame.u32Stride[1] = w;
    frame.pVirAddr[0] = bytes.data();
    frame.pVirAddr[1] = bytes.data() + static_cast<size_t>(w) * h;
  }
};
