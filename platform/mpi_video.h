// Picture types shared by the VI, VPSS and later media modules of the stand-in.
#pragma once

#include "platform/mpi_types.h"

// Pixel formats (our own values).
inline constexpr HI_S32 PIXEL_FORMAT_YUV_SEMIPLANAR_422 = 18;  // NV16
inline constexpr HI_S32 PIXEL_FORMAT_YUV_SEMIPLANAR_420 = 19;  // NV12

struct RECT_S {
  HI_S32 s32X;
  HI_S32 s32Y;
  HI_U32 u32Width;
  HI_U32 u32Height;
};

struct SIZE_S {
  HI_U32 u32Width;
  HI_U32 u32Height;
};

// One picture in physical memory: plane 0 luma, plane 1 interleaved chroma.
struct VIDEO_FRAME_S {
  HI_U32 u32Width;
  HI_U32 u32Height;
  HI_S32 enField;
  HI_S32 enPixelFormat;
  HI_U32 u32PhyAddr[3];
  void* pVirAddr[3];
  HI_U32 u32Stride[3];
  HI_U64 u64pts;     // microseconds of the PTS clock
  HI_U32 u32TimeRef; // frame count of the source, twice per frame as fields count
};

struct VIDEO_FRAME_INFO_S {
  VIDEO_FRAME_S stVFrame;
  HI_U32 u32PoolId;  // internal: identifies the buffer for the release call
};

// Bytes of a picture of `w` x `h` in `pixFmt` (luma plane plus chroma plane).
inline HI_U32 PictureBytes(HI_U32 w, HI_U32 h, HI_S32 pixFmt) {
  return pixFmt == PIXEL_FORMAT_YUV_SEMIPLANAR_422 ? w * h * 2 : w * h * 3 / 2;
}
