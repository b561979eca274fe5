// Cascade position 0, a display in video-cascade mode 1: a further chip lays its
// windows out on its cascade VO device, whose output arrives here on the display's
// cascade VI channel. A remote channel's window shows that picture, zoomed in to the
// window's rectangle or scaled through the display's cascade VPSS group.
#include <cstdio>

#include "core/cascade_chan_map.h"
#include "platform/mpi_sys.h"
#include "vin/vi_param.h"
#include "vin/vi_preview.h"
#include "vin/vi_preview_paths.h"
#include "vin/vpss_double_fields.h"
#include "vout/disp_chan.h"

namespace {

constexpr uint32_t kCascadeGrpPort = 2;

// Takes down the path that feeds VO channel `vo`: its source, and the source of a
// VPSS group in between; a straight path leaves the zoom-in window reset.
int32_t TakeDownCascadeVi(uint32_t dev, uint32_t voChn) {
  const MPP_CHN_S vo = VoDest(dev, voChn);
  MPP_CHN_S src{};
  if (HI_S32 r = HI_MPI_SYS_GetBindbyDest(&vo, &src); r != HI_SUCCESS) {
    printf("<%s>HI_MPI_SYS_GetBindbyDest err!s32Ret=0x%x\n", "ConfigSlaveViToVo", r);
    return r;
  }
  if (HI_S32 r = HI_MPI_SYS_UnBind(&src, &vo); r != HI_SUCCESS) {
    printf("Func: %s, Line %d, failed with %x!\n", "ConfigSlaveViToVo", __LINE__, r);
    return r;
  }
  if (src.enModId == HI_ID_VPSS) {
    const MPP_CHN_S grpIn = VpssPortChn(static_cast<uint32_t>(src.s32DevId), 0);
    MPP_CHN_S vi{};
    HI_S32 r = HI_MPI_SYS_GetBindbyDest(&grpIn, &vi);
    if (r == HI_SUCCESS) r = HI_MPI_SYS_UnBind(&vi, &grpIn);
    if (r != HI_SUCCESS) {
      printf("vou unbind ret=%#x src(%d,%d,%d) dest(%d,%d,%d)\n", r, vi.enModId, vi.s32DevId, vi.s32ChnId,
             grpIn.enModId, grpIn.s32DevId, grpIn.s32ChnId);
      return r;
    }
  } else {
    const VO_ZOOM_ATTR_S none{};
    HI_MPI_VO_SetZoomInWindow(static_cast<HI_S32>(dev), static_cast<HI_S32>(voChn), &none);
  }
  if (HI_S32 r = HI_MPI_VO_DisableChn(static_cast<HI_S32>(dev), static_cast<HI_S32>(voChn)); r != HI_SUCCESS)
    printf("HI_MPI_VO_DisableChn,vo(%d,%d) ret=%x!\n", dev, voChn, r);
  return 0;
}

}  // namespace

int32_t ConfigSlaveViToVo(uint32_t disp, uint32_t voChn, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                          uint32_t bOpen, uint32_t bThroughVpss) {
  if (disp >= kVideoCascadeDisplays || disp >= kPrevDispCnt || voChn >= kPrevVoChnCnt) {
    printf("[ConfigSlaveViToVo] display %u or VO channel %u out of range\n", disp, voChn);
    return -1;
  }
  const VideoCascadeInfo& vc = g_VideoCascadeInfo[disp];
  const uint32_t dev = PreviewScreenOf(disp).voDev;
  if (!bOpen) return TakeDownCascadeVi(dev, voChn);
  const MPP_CHN_S vi{HI_ID_VIU, 0, static_cast<HI_S32>(vc.viChn)};
  const MPP_CHN_S vo = VoDest(dev, voChn);
  if (!bThroughVpss) {
    if (HI_S32 r = HI_MPI_SYS_Bind(&vi, &vo); r != HI_SUCCESS) {
      printf("%s(%d):failed with %#x!\n", "ConfigSlaveViToVo", __LINE__, r);
      return -1;
    }
    const VO_ZOOM_ATTR_S zoom{0, {static_cast<HI_S32>(x), static_cast<HI_S32>(y), w, h}};
    if (HI_S32 r = HI_MPI_VO_SetZoomInWindow(static_cast<HI_S32>(dev), static_cast<HI_S32>(voChn), &zoom);
        r != HI_SUCCESS) {
      printf("HI_MPI_VO_SetZoomInWindow vo(%u,%u) failed with %#x\n", dev, voChn, r);
      HI_MPI_SYS_UnBind(&vi, &vo);
      return r;
    }
    return 0;
  }
  // The group takes the picture on its input and gives the window port 2.
  const MPP_CHN_S grpIn = VpssPortChn(vc.vpssGrp, 0);
  const MPP_CHN_S grpOut = VpssPortChn(vc.vpssGrp, kCascadeGrpPort);
  if (HI_S32 r = HI_MPI_SYS_Bind(&vi, &grpIn); r != HI_SUCCESS) {
    printf("%s(%d):failed with %#x!\n", "ConfigSlaveViToVo", __LINE__, r);
    return -1;
  }
  if (HI_S32 r = HI_MPI_SYS_Bind(&grpOut, &vo); r != HI_SUCCESS) {
    printf("Func: %s, Line %d, HI_MPI_SYS_Bind failed with %x!\n", "ConfigSlaveViToVo", __LINE__, r);
    HI_MPI_SYS_UnBind(&vi, &grpIn);
    return r;
  }
  return 0;
}

int32_t OpenCascadeViWindow(uint32_t chan, uint32_t disp, uint32_t dev, uint32_t voChn, bool bPip) {
  ViParam& p = viParam[chan];
  if (p.bShowOnDisp[disp]) {
    printf("Func: %s, failed ! bDisp = TRUE\n", "SetEncDspDisp");
    return -1;
  }
  if (StartVoIfNeeded(dev, voChn) != 0) return -1;
  VO_CHN_ATTR_S attr{};
  if (ReadVoChnAttr(dev, voChn, &attr) != 0) return -1;
  StoreWindowRect(p, disp, attr);
  const uint32_t* r = p.dispRect[disp];
  if (int32_t ret = ConfigSlaveViToVo(disp, voChn, r[0], r[1], r[2], r[3], 1, bPip ? 1 : 0); ret != 0) return ret;
  NoteDispSource(dev, voChn, kDispSrcLive, chan, g_VideoCascadeInfo[disp].viChn);
  p.voDev[disp] = dev;
  p.voChn[disp] = voChn;
  p.bShowOnDisp[disp] = 1;
  return 0;
}

int32_t CloseCascadeViWindow(uint32_t chan, uint32_t disp) {
  const ViParam& p = viParam[chan];
  // Closing a closed window only clears the preview masks.
  if (!p.bShowOnDisp[disp]) return 0;
  ConfigSlaveViToVo(disp, p.voChn[disp], 0, 0, 0, 0, 0, 0);
  return DisableShownWindow(chan, disp);
}
