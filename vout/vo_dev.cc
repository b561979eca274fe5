// VO devices: start with buffer length, thresholds and toleration, the cascade
// attributes of a further chip, HDMI on an HDMI interface; stop of channels, layer
// and device; the output-enable bits.
#include "vout/vo_dev.h"

#include <cstdio>

#include "core/cascade_chan_map.h"
#include "core/dsp_init_para.h"
#include "core/mem_config.h"
#include "core/start_trace.h"
#include "platform/mpi_sys_reg.h"
#include "vout/disp_chan.h"
#include "vout/hdmi_out.h"
#include "vout/vo_cfg.h"
#include "vout/vout_start.h"

namespace {

constexpr HI_U32 kZeroEncBufLen = 7;
constexpr HI_U32 kHdBufLenShort = 3;
constexpr HI_U32 kCascadeVtth = 540;
constexpr HI_U32 kPlayTolerationMs = 1000;
constexpr HI_U32 kVoOutRegHd = 0x205CA000;
constexpr HI_U32 kVoOutRegSd = 0x205CA800;
constexpr HI_U32 kCascadeReg = 0x200F00C0;
constexpr HI_U32 kOutputEnableBit = 0x80000000u;

// The bound is tested first because the display number comes from a lookup and may have no entry
// in g_VideoCascadeInfo.
bool DispShowsCascade(uint32_t disp) {
  return disp < kVideoCascadeDisplays && g_VideoCascadeInfo[disp].mode == 1;
}

// Reads the register and writes it back with bit 31 cleared, so the other bits survive: 0x80000003
// becomes 0x00000003. If the read fails nothing is written.
int32_t ClearOutputEnable(HI_U32 addr) {
  HI_U32 v = 0;
  if (HI_S32 r = HI_MPI_SYS_GetReg(addr, &v)) {
    printf("HI_MPI_SYS_GetReg fail 0x%08x.addr=%#x\n", r, addr);
    return -1;
  }
  if (HI_S32 r = HI_MPI_SYS_SetReg(addr, v & ~kOutputEnableBit)) {
    printf("HI_MPI_SYS_SetReg fail 0x%08x.addr=%#x\n", r, addr);
    return -1;
  }
  return 0;
}

}  // namespace

// The attributes go in before the layer is enabled. If the enable fails they stay set; nothing is
// undone here.
int32_t StartVoVideoLayer(uint32_t voDev, const VO_VIDEO_LAYER_ATTR_S* pLayer) {
  const HI_S32 dev = static_cast<HI_S32>(voDev);
  if (HI_S32 r = HI_MPI_VO_SetVideoLayerAttr(dev, pLayer)) {
    printf("set video layer of dev %u failed %#x!\n", voDev, r);
    return -1;
  }
  if (HI_S32 r = HI_MPI_VO_EnableVideoLayer(dev)) {
    printf("enable video layer of dev %d failed with %#x !\n", dev, r);
    return -1;
  }
  return 0;
}

// Sets the buffer length, the public attributes and the threshold while the device is still off,
// then enables it and sets the toleration. The first failure returns -1 without undoing earlier
// steps, so a failed toleration leaves the device enabled.
int32_t StartVoDevice(uint32_t voDev, const VO_PUB_ATTR_S* pPub) {
  const DspInitPara& p = *g_pDspInitPara;
  const HI_S32 dev = static_cast<HI_S32>(voDev);
  // Applies to the device of display 2 when zero-channel encoding is supported. The length is read
  // back for the printed line, and a failed read also ends the start.
  if (p.bSupportZeroEncode == 1 && voDev == g_DispChanParam[2].voDev) {
    if (HI_S32 r = HI_MPI_VO_SetDispBufLen(dev, kZeroEncBufLen)) {
      printf("HI_MPI_VO_SetDispBufLen fail 0x%08x.\n", r);
      return -1;
    }
    HI_U32 len = 0;
    if (HI_S32 r = HI_MPI_VO_GetDispBufLen(dev, &len)) {
      printf("HI_MPI_VO_GetDispBufLen fail 0x%08x.\n", r);
      return -1;
    }
    printf("SetDispBufLen ok! VoDev=%d,VoDevBuf=%d\n", dev, len);
  }
  // Runs after the zero-channel case, so for a device that meets both conditions this shorter
  // length is the one that stays.
  if ((p.viType == 28 || p.viType == 34) && IsHdDev(voDev)) {
    if (HI_S32 r = HI_MPI_VO_SetDispBufLen(dev, kHdBufLenShort)) {
      printf("HI_MPI_VO_SetDispBufLen fail 0x%08x.\n", r);
      return -1;
    }
  }
  if (HI_S32 r = HI_MPI_VO_SetPubAttr(dev, pPub)) {
    printf("HI_MPI_VO_SetPubAttr fail 0x%08x.\n", r);
    return -1;
  }
  // The cascade flag of this chip is the video-cascade flag of its variant.
  if (voDev == 0 && DispShowsCascade(GetDispIdxByVoDev(0)) && p.dspIdx != 0 && bUseVideoCascade == 1) {
    if (HI_S32 r = HI_MPI_VO_SetVtth(dev, kCascadeVtth)) {
      printf("HI_MPI_VO_SetVtth fail 0x%08x.\n", r);
      return -1;
    }
  }
  if (HI_S32 r = HI_MPI_VO_Enable(dev)) {
    printf("HI_MPI_VO_Enable fail 0x%08x.\n", r);
    return -1;
  }
  if (HI_S32 r = HI_MPI_VO_SetPlayToleration(dev, kPlayTolerationMs)) {
    printf("Set play toleration failed with error code %#x!\n", r);
    return -1;
  }
  return 0;
}

// Brings up a device in a fixed order: off, cascade attributes, device, layer, cascade devices,
// HDMI, and last the screen size in the display record. Any error that returns -1 leaves before
// HDMI is started and the size is stored, so the record does not take the size of a device that
// failed to start.
int32_t StartVoDevAndLayer(uint32_t voDev, const VO_PUB_ATTR_S* pPub, const VO_VIDEO_LAYER_ATTR_S* pLayer) {
  const DspInitPara& p = *g_pDspInitPara;
  const HI_S32 dev = static_cast<HI_S32>(voDev);
  const uint32_t disp = GetDispIdxByVoDev(voDev);
  const bool cascadeOut = DispShowsCascade(disp) && p.dspIdx != 0;
  // The device may still be running from an earlier start, so it is switched off before its
  // attributes are set again.
  if (HI_S32 r = HI_MPI_VO_Disable(dev)) {
    printf("HI_MPI_VO_Disable VoDev %d fail 0x%08x.\n", dev, r);
    return -1;
  }
  if (cascadeOut) {
    VO_CAS_ATTR_S cas{};
    cas.bSlave = bUseVideoCascade ? HI_TRUE : HI_FALSE;
    cas.enCasRgn = 0;
    // Mode 1 needs dispMode 3 or less and both cascade entries in mode 1. With dispMode 2 and
    // entry modes 1 and 1 it is 1; with dispMode 4, or with one entry in use, it is 0.
    cas.enCasMode = (p.dispMode <= 3 && g_VideoCascadeInfo[0].mode == 1 && g_VideoCascadeInfo[1].mode == 1) ? 1 : 0;
    if (HI_S32 r = HI_MPI_VO_SetCascadeAttr(&cas)) {
      printf("HI_MPI_VO_SetCascadeAttr fail 0x%08x.\n", r);
      return -1;
    }
  }
  if (int32_t r = StartVoDevice(voDev, pPub)) {
    printf("StartVoDevice failed s32Ret = 0x%x\n", r);
    return -1;
  }
  if (int32_t r = StartVoVideoLayer(voDev, pLayer)) {
    printf("StartVoVideoLayer failed s32Ret = 0x%x\n", r);
    return -1;
  }
  if (cascadeOut) {
    // The cascade devices are enabled after the device and its layer are running.
    for (uint32_t e = 0; e < 2; ++e) {
      if (g_VideoCascadeInfo[e].mode != 1) continue;
      const HI_S32 casDev = static_cast<HI_S32>(g_VideoCascadeInfo[e].voDev);
      if (HI_S32 r = HI_MPI_VO_EnableCascadeDev(casDev)) {
        printf("HI_MPI_VO_EnableCascadeDev %d failed with %#x !\n", casDev, r);
        return -1;
      }
    }
    if (p.viType == 1 && p.dspIdx == 1) HI_MPI_SYS_SetReg(kCascadeReg, 0);
  }
  // The interface type is a set of bits, so VGA joined with HDMI counts as well; a test for
  // equality would miss it.
  if ((pPub->enIntfType & VO_INTF_HDMI) && p.dspIdx == 0) StartHdmi();
  // The record takes the display rectangle, not the image size. For viType 39 in mode 111 that is
  // 1920 x 1080, while InitVoDev passes the 1280 x 720 image to StoreShowParaSize.
  if (disp < kDispRecCnt) {
    g_DispChanParam[disp].u32ScreenWidth = pLayer->stDispRect.u32Width;
    g_DispChanParam[disp].u32ScreenHeight = pLayer->stDispRect.u32Height;
  }
  return 0;
}

// Stops from the inside out: channels, then the layer, then the device. Each flag is cleared as
// soon as its channel is disabled, so a call repeated after a failure goes on with the channels
// still open. Sources are not unbound and srcType is not changed; stopVoChn does that for a single
// window.
int32_t StopVoDevice(uint32_t voDev) {
  const HI_S32 dev = static_cast<HI_S32>(voDev);
  DispChanParam& rec = g_DispChanParam[GetDispIdxByVoDevNoCascade(voDev)];
  for (uint32_t c = 0; c < kDispVoChnCnt; ++c) {
    if (rec.bChnEnable[c] != 1) continue;
    if (HI_S32 r = HI_MPI_VO_DisableChn(dev, static_cast<HI_S32>(c))) {
      printf("HI_MPI_VO_DisableChn %d fail 0x%08x.\n", c, r);
      return -1;
    }
    rec.bChnEnable[c] = 0;
  }
  if (HI_S32 r = HI_MPI_VO_DisableVideoLayer(dev)) {
    printf("HI_MPI_VO_DisableVideoLayer fail 0x%08x.\n", r);
    return -1;
  }
  if (HI_S32 r = HI_MPI_VO_Disable(dev)) {
    printf("!!!!!HI_MPI_VO_Disable fail 0x%08x.\n", r);
    return -1;
  }
  return 0;
}

int32_t StopVoOutput() {
  StartTraceNote(__func__);
  printf("StopVoOutput HD\n");
  // If the HD register fails the SD register is left as it is.
  if (ClearOutputEnable(kVoOutRegHd)) return -1;
  printf("StopVoOutput SD\n");
  return ClearOutputEnable(kVoOutRegSd);
}

// Configures and starts a device on the first chip; on a further chip it does nothing, and
// InitVideoCascadeVoDev does the work there.
void InitVoDev(uint32_t voDev) {
  const DspInitPara& p = *g_pDspInitPara;
  if (p.dspIdx != 0) return;
  const bool hd = IsHdDev(voDev);
  const uint32_t mode = voDev < 8 ? p.vgaMode[voDev] : 0;
  printf("[InitVoDev] voDev %d, bHD %d, vgaType %d\n", voDev, hd, mode);
  SetMemConfig(static_cast<int32_t>(kVoModId), voDev);
  // The memory configuration above is made for any device number, but a device without an entry in
  // g_VoDevCfg goes no further.
  if (voDev >= kVoDevCnt) return;
  VoDevCfg& cfg = g_VoDevCfg[voDev];
  if (hd) {
    // Checked for HD devices only, since an SD device takes its timing from g_SdStandard. A
    // refused mode leaves the g_VoDevCfg entry unchanged and the device not started.
    if (!IsValidVgaMode(mode)) {
      printf("!!!!!!!!!!!!!!!!Invalid vgaMode %d\n", mode);
      return;
    }
    GetVoCfg_HD(voDev, &cfg.stPubAttr, &cfg.stLayerAttr);
  } else {
    GetVoCfg_SD(voDev, &cfg.stPubAttr, &cfg.stLayerAttr);
  }
  StartVoDevAndLayer(voDev, &cfg.stPubAttr, &cfg.stLayerAttr);
  StoreShowParaSize(voDev, cfg.stLayerAttr.stImageSize.u32Width, cfg.stLayerAttr.stImageSize.u32Height);
}

void ApplyDefaultDispCsc(uint32_t disp) {
  VO_CSC_S& c = g_DispCsc[disp];
  // Clearing the whole entry first also resets the fields not set below, such as the matrix. The
  // device number comes from the display record, so that must be assigned before this call.
  c = VO_CSC_S{};
  c.u32Luma = c.u32Contrast = c.u32Hue = c.u32Satuature = 50;
  HI_MPI_VO_SetDevCSC(static_cast<HI_S32>(g_DispChanParam[disp].voDev), &c);
}
