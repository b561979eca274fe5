// The PIP layer (one for the chip, on one device at a time) and the video-layer
// reset of the CVBS display before a new layout.
#include "vout/vo_layer.h"

#include <cstdio>

#include "core/dsp_init_para.h"
#include "platform/mpi_vo_dev.h"
#include "vout/disp_chan.h"

namespace {
constexpr HI_U32 kPipFps = 25;
}

// Prepares the layer in a fixed order: find the display of the device, bind, read the attributes,
// change them, write them back, enable. Reading first keeps the platform's values in the fields
// that are not set here. On a chip with a dspIdx other than 0 it returns 0 and touches nothing.
int32_t StartPipLayer(uint32_t voDev) {
  if (g_pDspInitPara->dspIdx != 0) return 0;
  uint32_t disp = 0;
  if (!FindDispOfVoDev(voDev, "StartPipLayer", &disp)) return -1;
  const HI_S32 dev = static_cast<HI_S32>(voDev);
  if (HI_S32 r = HI_MPI_VO_PipLayerBindDev(dev)) {
    printf("Pip video layer bind to dev %d failed with errno %#x!\n", dev, r);
    return -1;
  }
  VO_VIDEO_LAYER_ATTR_S a{};
  if (HI_S32 r = HI_MPI_VO_GetPipLayerAttr(&a)) {
    printf("Get pip video layer attributes failed with errno %#x!\n", r);
    return -1;
  }
  const DispChanParam& rec = g_DispChanParam[disp];
  a.stDispRect = {0, 0, rec.u32ScreenWidth, rec.u32ScreenHeight};
  // The image has a quarter of the screen's width and height while the display rectangle covers
  // the whole screen: 1920 x 1080 gives an image of 480 x 270.
  a.stImageSize = {rec.u32ScreenWidth / 4, rec.u32ScreenHeight / 4};
  a.u32DispFrmRt = kPipFps;
  a.enPixFormat = PIXEL_FORMAT_YUV_SEMIPLANAR_420;
  printf("stImageSize u32Width=%d u32Height=%d\n", a.stImageSize.u32Width, a.stImageSize.u32Height);
  if (HI_S32 r = HI_MPI_VO_SetPipLayerAttr(&a)) {
    printf("Set pip video layer attributes failed with errno %#x!\n", r);
    return -1;
  }
  if (HI_S32 r = HI_MPI_VO_EnablePipLayer()) {
    printf("Enable pip video layer failed with errno %#x!\n", r);
    return -1;
  }
  return 0;
}

// Undoes StartPipLayer in reverse order. If disabling fails, the layer stays bound and the result
// is -1.
int32_t StopPipLayer(uint32_t voDev) {
  if (HI_S32 r = HI_MPI_VO_DisablePipLayer()) {
    printf("Disable pip video layer failed with errno %#x!\n", r);
    return -1;
  }
  if (HI_S32 r = HI_MPI_VO_PipLayerUnBindDev(static_cast<HI_S32>(voDev))) {
    printf("Pip video layer unbind to dev %d failed with errno %#x!\n", voDev, r);
    return -1;
  }
  return 0;
}

int32_t ResetVoVideoLayer(uint32_t disp) {
  if (g_pDspInitPara->dspIdx != 0 || disp != 2) return 0;
  const DispChanParam& rec = g_DispChanParam[disp];
  if (IsHdDev(rec.voDev)) return 0;
  // One enabled channel is enough to leave the layer alone, so it is switched off and on only
  // while no window is recorded as enabled.
  for (uint32_t c = 0; c < kDispVoChnCnt; ++c)
    if (rec.bChnEnable[c]) return 0;
  const HI_S32 dev = static_cast<HI_S32>(rec.voDev);
  VO_VIDEO_LAYER_ATTR_S a{};
  HI_S32 r = HI_MPI_VO_GetVideoLayerAttr(dev, &a);
  // The attributes just read are written back unchanged between disable and enable. Each step runs
  // only if the one before succeeded, so r keeps the first error for the message.
  if (r == HI_SUCCESS) r = HI_MPI_VO_DisableVideoLayer(dev);
  if (r == HI_SUCCESS) r = HI_MPI_VO_SetVideoLayerAttr(dev, &a);
  if (r == HI_SUCCESS) r = HI_MPI_VO_EnableVideoLayer(dev);
  if (r != HI_SUCCESS) printf("ERROR,func %s line %d VoDev=%d s32Ret=%#x\n", "ResetVoVideoLayer", __LINE__, dev, r);
  return 0;
}
