// Checks of the preview tests on the platform's bind graph and VPSS crop settings.
#pragma once

#include <gtest/gtest.h>

#include "platform/mpi_sys.h"
#include "platform/mpi_vpss.h"
#include "core/dsp_init_para.h"
#include "vout/disp_chan.h"
#include "vout/disp_region.h"

// What feeds {mod, dev, chn}; {-1, -1, -1} when nothing does.
inline MPP_CHN_S SourceOf(HI_S32 mod, HI_S32 dev, HI_S32 chn) {
  MPP_CHN_S d{mod, dev, chn}, s{-1, -1, -1};
  if (HI_MPI_SYS_GetBindbyDest(&d, &s) != HI_SUCCESS) return {-1, -1, -1};
  return s;
}
inline void ExpectChn(const MPP_CHN_S& c, HI_S32 mod, HI_S32 dev, HI_S32 chn) {
  EXPECT_EQ(c.enModId, mod);
  EXPECT_EQ(c.s32DevId, dev);
  EXPECT_EQ(c.s32ChnId, chn);
}
// The group's crop is on, in absolute coordinates, with this rectangle.
inline void ExpectCrop(HI_S32 grp, HI_S32 x, HI_S32 y, HI_U32 w, HI_U32 h) {
  VPSS_CROP_INFO_S crop{};
  ASSERT_EQ(HI_MPI_VPSS_GetCropCfg(grp, &crop), HI_SUCCESS);
  EXPECT_EQ(crop.bEnable, HI_TRUE);
  EXPECT_EQ(crop.enCropCoordinate, 1);
  EXPECT_EQ(crop.stCropRect.s32X, x);
  EXPECT_EQ(crop.stCropRect.s32Y, y);
  EXPECT_EQ(crop.stCropRect.u32Width, w);
  EXPECT_EQ(crop.stCropRect.u32Height, h);
}

// The display records as the preview tests lay them out: display d on VO device d,
// eight displays, each with a one-window layout.
inline void DispRecordsForTest() {
  ResetDispRecords();
  ResetDispRegions();
  for (uint32_t d = 0; d < kDispRecCnt; ++d) g_DispChanParam[d].voDev = d, g_DispChanParam[d].winCnt = 1;
  g_pDspInitPara->dispChanCnt = kDispRecCnt;
}
// A window of display `dev` as a layout leaves it: the channel's attributes on the
// platform and in the display's window entry, which startVoChn applies.
inline void SetVoWindow(uint32_t dev, uint32_t chn, const VO_CHN_ATTR_S& a) {
  ASSERT_EQ(HI_MPI_VO_SetChnAttr(static_cast<HI_S32>(dev), static_cast<HI_S32>(chn), &a), HI_SUCCESS);
  uint32_t d = 0;
  ASSERT_TRUE(FindDispOfVoDev(dev, "SetVoWindow", &d));
  DispRegion[d][chn].stChnAttr = a;
}
