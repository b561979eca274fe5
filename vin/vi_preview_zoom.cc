// The electronic zoom of an input into a window (command 180): the input's picture
// feeds the live zoom group, which crops the rectangle and feeds the window. On
// cascade position 0 a remote channel's picture comes from the cascade VI channel or
// from its PCIV preview channel.
#include <cstdio>
#include <mutex>

#include "core/cascade_chan_map.h"
#include "core/dsp_init_para.h"
#include "core/host_cmd.h"
#include "platform/mpi_pciv.h"
#include "platform/mpi_sys.h"
#include "platform/mpi_vpss.h"
#include "vin/vi_calls.h"
#include "vin/vi_param.h"
#include "vin/vi_preview.h"
#include "vin/vi_preview_paths.h"
#include "vin/vi_start.h"
#include "vin/vin_cmds.h"
#include "vin/vpss_double_fields.h"
#include "vout/disp_chan.h"

namespace {

// Request rectangles are measured on a reference picture 704 wide, whatever the input's real size;
// HostPreviewZoom picks the matching height and scales the rectangle to the real picture.
constexpr uint32_t kZoomRefW = 704;
constexpr uint32_t kCascadePicW = 1920;  // the further chip's cascade output
constexpr uint32_t kCascadePicH = 1080;

// Binds the zoom group's input to the picture of `chan` on `disp`; 0 or the failure.
int32_t BindZoomInput(uint32_t chan, uint32_t disp, uint32_t dev, PrevPath path, const MPP_CHN_S& grpIn) {
  const ViParam& p = viParam[chan];
  const uint32_t vt = g_pDspInitPara->viType;
  // The channel's own VI channel is the default source, and the path tests below replace it. At
  // most one of them applies, since each asks for a different path.
  MPP_CHN_S src{HI_ID_VIU, static_cast<HI_S32>(p.ViDev), static_cast<HI_S32>(p.ViChn)};
  if (path == PrevPath::kCascadeVi) src = {HI_ID_VIU, 0, static_cast<HI_S32>(g_VideoCascadeInfo[disp].viChn)};
  // A local channel normally feeds the zoom group straight from VI. On these models an HD window,
  // or one on VO device 9, takes port 0 of the channel's main group instead, so the zoom works on
  // that group's output.
  if (path == PrevPath::kLocal && vt >= 20 && vt <= 48 && (IsHdVoDev(dev) || dev == 9))
    src = VpssPortChn(p.mainVpssGrp, 0);
  if (path == PrevPath::kPciv) src = {HI_ID_PCIV, 0, static_cast<HI_S32>(p.pcivChn[disp])};
  HI_S32 r = HI_MPI_SYS_Bind(&src, &grpIn);
  if (r == HI_SUCCESS) return 0;
  if (path == PrevPath::kPciv) {
    printf("pciv chn %d bind err. s32Ret=%#x\n", p.pcivChn[disp], r);
    printf("src mod:%d dev:%d chn:%d dest mod:%d dev:%d chn:%d\n", src.enModId, src.s32DevId, src.s32ChnId,
           grpIn.enModId, grpIn.s32DevId, grpIn.s32ChnId);
  } else {
    printf("Func: %s, Line %d, HI_MPI_SYS_Bind failed with %x! zoomVpssGrp %d\n", "HostPreviewZoom", __LINE__, r,
           grpIn.s32DevId);
  }
  return r;
}

// The size of the picture that feeds the zoom group; 0 or the failure.
int32_t ZoomPictureSize(uint32_t chan, uint32_t disp, uint32_t dev, uint32_t voChn, PrevPath path, uint64_t* w,
                        uint64_t* h) {
  const ViParam& p = viParam[chan];
  *w = p.width;
  *h = p.height;
  // The crop has to be in pixels of the picture that really enters the zoom group, so a PCIV or
  // cascade source replaces the channel's own width and height.
  if (path == PrevPath::kPciv) {
    PCIV_ATTR_S a{};
    if (HI_S32 r = HI_MPI_PCIV_GetAttr(static_cast<PCIV_CHN>(p.pcivChn[disp]), &a); r != HI_SUCCESS) {
      printf("HI_MPI_PCIV_GetAttr pcivChn = %d, error = %d\n", p.pcivChn[disp], r);
      return r;
    }
    *w = a.u32Width;
    *h = a.u32Height;
  } else if (path == PrevPath::kCascadeVi) {
    {
      // The inner block frees the display's mutex as soon as the VO start is done. A failed start
      // returns its code, and the caller then takes the zoom group's input bind back.
      std::lock_guard<OsalMutex> g(g_DispMutex[disp]);
      if (int32_t r = StartVoIfNeeded(dev, voChn); r != 0) return r;
    }
    *w = kCascadePicW;
    *h = kCascadePicH;
  }
  return 0;
}

}  // namespace

// Switching on binds the source to the zoom group, sets the crop, then binds the group to the
// window; a further request while the zoom is active only sets the crop. Switching off removes
// both binds and resets the group.
int32_t HostPreviewZoom(uint32_t chan, uint32_t* pParam, uint8_t* pBody) {
  PreviewZoomReq z;
  __builtin_memcpy(&z, pBody, sizeof(z));
  // Both values index arrays or name VO channels further down, so they are checked first, before
  // even the position test.
  if (z.voChn >= kPrevVoChnCnt || z.disp >= kPrevDispCnt) {
    printf("Func: %s, parameter error, dispChan = %d, VoChn = %d\n", "HostPreviewZoom", z.disp, z.voChn);
    return HOST_CMD_BAD_PARAM;
  }
  const DspInitPara* dip = g_pDspInitPara;
  // Only position 0 carries out the zoom; other positions report success and change nothing.
  if (dip->dspIdx != 0) return HOST_CMD_OK;
  const uint32_t disp = z.disp;
  // The channel number is tested before PreviewPathOf sees it, and an out-of-range one is refused
  // by the next test.
  const PrevPath path = chan < kViParamCnt ? PreviewPathOf(chan, disp) : PrevPath::kNone;
  if (chan >= kViParamCnt || path == PrevPath::kNone || (path == PrevPath::kLocal && !IsViChanServed(chan))) {
    printf("[HostPreviewZoom] chan %u has no picture on display %u of this chip: no zoom path\n", chan, disp);
    return HOST_CMD_BAD_PARAM;
  }
  ViParam& p = viParam[chan];
  // The PCIV channel of a remote channel exists only while its window is open.
  if (path == PrevPath::kPciv && !p.bShowOnDisp[disp]) {
    printf("[HostPreviewZoom] chan %u is not shown on display %u: no PCIV picture to zoom\n", chan, disp);
    return HOST_CMD_BAD_PARAM;
  }
  // All ones marks a board without a live zoom group, so it must not reach the VPSS calls as a
  // group number.
  if (g_LiveZoomVpssGrp == 0xFFFFFFFF) {
    printf("[HostPreviewZoom] chan %u: no live zoom group on this board\n", chan);
    return HOST_CMD_BAD_PARAM;
  }
  const uint32_t dev = PreviewScreenOf(disp).voDev;
  const HI_S32 grp = static_cast<HI_S32>(g_LiveZoomVpssGrp);
  // Displays 0 and 1 are fed from port 2 of the zoom group, the others from port 4.
  const uint32_t port = disp <= 1 ? 2 : 4;
  const MPP_CHN_S grpIn = VpssPortChn(g_LiveZoomVpssGrp, 0);
  const MPP_CHN_S grpOut = VpssPortChn(g_LiveZoomVpssGrp, port);
  const MPP_CHN_S vo = VoDest(dev, z.voChn);

  // The rectangle is not looked at when switching off, so zeros are accepted. Both sources are
  // read back from the bind graph rather than worked out again, and a missing bind is skipped, so
  // switching off twice does no harm.
  if (*pParam == 0) {
    stopVoChn(dev, z.voChn);
    MPP_CHN_S src{};
    if (HI_MPI_SYS_GetBindbyDest(&grpIn, &src) == HI_SUCCESS) HI_MPI_SYS_UnBind(&src, &grpIn);
    if (HI_MPI_SYS_GetBindbyDest(&vo, &src) == HI_SUCCESS) HI_MPI_SYS_UnBind(&src, &vo);
    if (HI_S32 r = HI_MPI_VPSS_ResetGrp(grp); r != HI_SUCCESS)
      printf("Func: %s, Line %d, HI_MPI_VPSS_ResetGrp failed with %x!\n", "HostPreviewZoom", __LINE__, r);
    NoteDispSource(dev, z.voChn, kDispSrcNone, 0, 0);
    g_PrevZoomOn[chan][disp] = 0;
    return HOST_CMD_OK;
  }

  // Each bound is checked on its own in 64 bits, so no sum can wrap.
  const uint64_t refH = dip->videoStd == 1 ? 480 : 576;
  // A rectangle with x 600 and w 200 ends at 800, beyond 704, and is refused. With x 100 and w
  // 0xFFFFFFF0 a 32-bit sum would wrap to 84 and pass.
  if (z.x > kZoomRefW || z.y > refH || uint64_t{z.x} + z.w > kZoomRefW || uint64_t{z.y} + z.h > refH) {
    printf("zone area parameter error, x = %d, y = %d, w = %d, h = %d\n", z.x, z.y, z.w, z.h);
    return HOST_CMD_BAD_PARAM;
  }
  // The capture is reset only when the flag changes from 0 to 1, so dragging the rectangle does
  // not reset it each time. Switching the zoom off leaves the flag set.
  if (!g_PrevFullFrame[chan][disp]) {
    g_PrevFullFrame[chan][disp] = 1;
    ResetCaptureOf(chan);
  }
  const bool active = g_PrevZoomOn[chan][disp] != 0;
  if (!active) {
    if (int32_t r = BindZoomInput(chan, disp, dev, path, grpIn); r != 0) return r;
  }
  // A zoom that fails before it shows leaves the group's input free for the next try.
  auto undoInput = [&] {
    MPP_CHN_S src{};
    // The test of active protects a running zoom: when only a crop change fails, its input stays
    // bound.
    if (!active && HI_MPI_SYS_GetBindbyDest(&grpIn, &src) == HI_SUCCESS) HI_MPI_SYS_UnBind(&src, &grpIn);
  };
  uint64_t wp = 0, hp = 0;
  if (int32_t r = ZoomPictureSize(chan, disp, dev, z.voChn, path, &wp, &hp); r != 0) {
    undoInput();
    return r;
  }
  VPSS_CROP_INFO_S crop{};
  crop.bEnable = HI_TRUE;
  crop.enCropCoordinate = 1;
  // Multiplying before dividing keeps the precision, and clearing the lowest bit rounds down to
  // even. On a picture 1920 wide, x 176 becomes 176 * 1920 / 704 = 480, and a width of 101 becomes
  // 275, then 274.
  crop.stCropRect.s32X = static_cast<HI_S32>((z.x * wp / kZoomRefW) & ~uint64_t{1});
  crop.stCropRect.s32Y = static_cast<HI_S32>((z.y * hp / refH) & ~uint64_t{1});
  crop.stCropRect.u32Width = static_cast<HI_U32>((z.w * wp / kZoomRefW) & ~uint64_t{1});
  crop.stCropRect.u32Height = static_cast<HI_U32>((z.h * hp / refH) & ~uint64_t{1});
  if (HI_S32 r = HI_MPI_VPSS_SetCropCfg(grp, &crop); r != HI_SUCCESS) {
    printf("Func: %s, Line %d, HI_MPI_VPSS_SetCropCfg failed with %x!\n", "HostPreviewZoom", __LINE__, r);
    undoInput();
    return r;
  }
  // The window is bound only after the crop is set, so it does not start with the uncropped
  // picture.
  if (!active) {
    if (HI_S32 r = HI_MPI_SYS_Bind(&grpOut, &vo); r != HI_SUCCESS) {
      printf("Func: %s, Line %d, HI_MPI_SYS_Bind failed with %x! zoomVpssGrp %d\n", "HostPreviewZoom", __LINE__, r,
             grp);
      undoInput();
      return -1;
    }
    NoteDispSource(dev, z.voChn, kDispSrcLive, chan, g_LiveZoomVpssGrp);
    if (HI_S32 r = HI_MPI_VO_SetChnFrameRate(static_cast<HI_S32>(dev), static_cast<HI_S32>(z.voChn),
                                             GetVoFrameRate(dev));
        r != HI_SUCCESS) {
      printf("HI_MPI_VO_SetChnFrameRate vo(%u,%u) failed with %#x\n", dev, z.voChn, r);
      return -1;
    }
  }
  // From here on requests for this channel and display take the crop-only way, until a switch-off
  // clears the flag.
  g_PrevZoomOn[chan][disp] = 1;
  return HOST_CMD_OK;
}
