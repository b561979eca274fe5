// Test helper: a VI channel capturing w x h semi-planar 4:2:0 pictures at the
// camera's own rate, enabled.
#pragma once

#include <gtest/gtest.h>

#include "platform/mpi_vi.h"

inline void StartViChn(HI_S32 chn, HI_U32 w, HI_U32 h) {
  VI_CHN_ATTR_S a{};
  a.stCapRect = {0, 0, w, h};
  a.stDestSize = {w, h};
  a.enPixFormat = PIXEL_FORMAT_YUV_SEMIPLANAR_420;
  a.s32SrcFrameRate = a.s32FrameRate = -1;
  ASSERT_EQ(HI_MPI_VI_SetChnAttr(chn, &a), HI_SUCCESS);
  ASSERT_EQ(HI_MPI_VI_EnableChn(chn), HI_SUCCESS);
}
