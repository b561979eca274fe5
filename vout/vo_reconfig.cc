// ReConfigVo: stop the device, start it with the new timing, put the enabled windows
// back scaled to the new size.
#include "vout/vo_reconfig.h"

#include <cstdio>

#include "core/dsp_init_para.h"
#include "vout/disp_chan.h"
#include "vout/hdmi_out.h"
#include "vout/vo_cfg.h"
#include "vout/vo_dev.h"
#include "vout/vo_layer.h"

namespace {

// Clears the lowest bit, so 427 becomes 426 and even values stay as they are.
HI_U32 Even(uint64_t v) { return static_cast<HI_U32>(v) & ~1u; }

}  // namespace

// Multiplies before dividing, in 64 bits, so that neither precision nor high bits are lost. An old
// size of zero returns the rectangle unchanged instead of dividing by zero.
RECT_S ScaleRectHd(const RECT_S& r, uint32_t oldW, uint32_t oldH, uint32_t newW, uint32_t newH) {
  if (oldW == 0 || oldH == 0) return r;
  RECT_S o{};
  o.s32X = static_cast<HI_S32>(Even(static_cast<uint64_t>(static_cast<uint32_t>(r.s32X)) * newW / oldW));
  o.s32Y = static_cast<HI_S32>(Even(static_cast<uint64_t>(static_cast<uint32_t>(r.s32Y)) * newH / oldH));
  o.u32Width = Even(static_cast<uint64_t>(r.u32Width) * newW / oldW);
  o.u32Height = Even(static_cast<uint64_t>(r.u32Height) * newH / oldH);
  return o;
}

RECT_S ScaleRectSd(const RECT_S& r, uint32_t voStandard) {
  // The factor depends on the target alone and assumes the rectangle still belongs to the other
  // standard: 240 lines become 288 for PAL, 288 become 240 for NTSC.
  const uint64_t num = voStandard == 2 ? 576 : 480, den = voStandard == 2 ? 480 : 576;
  RECT_S o = r;
  o.s32Y = static_cast<HI_S32>(Even(static_cast<uint64_t>(static_cast<uint32_t>(r.s32Y)) * num / den));
  o.u32Height = Even(r.u32Height * num / den);
  return o;
}

int32_t ReConfigVo(uint32_t disp, uint32_t vgaMode, uint32_t bReEnable) {
  DspInitPara& p = *g_pDspInitPara;
  if (disp >= kDispRecCnt) return -1;
  DispChanParam& rec = g_DispChanParam[disp];
  const uint32_t voDev = rec.voDev;
  if (voDev >= kVoDevCnt) return -1;
  const HI_S32 dev = static_cast<HI_S32>(voDev);
  const bool hd = IsHdDev(voDev);
  // The PIP layer sits on the menu display's device. A menu display index out of range falls back
  // to display 0.
  const bool menuDev = voDev == g_DispChanParam[p.menuDispChan < kDispRecCnt ? p.menuDispChan : 0].voDev;
  VoDevCfg& cfg = g_VoDevCfg[voDev];
  if (hd) {
    // Checked before anything is stopped, so a refused mode leaves the running output alone.
    if (!IsValidVgaMode(vgaMode)) {
      printf("Invalid vgaMode %d\n", vgaMode);
      return -1;
    }
    // The layer is disabled and unbound while its device still runs, and bound again after the
    // restart.
    if (menuDev) StopPipLayer(voDev);
    StopVoDevice(voDev);
    // Must come before GetVoCfg_HD, which takes the mode from here and not as an argument.
    p.vgaMode[disp] = vgaMode;
    GetVoCfg_HD(voDev, &cfg.stPubAttr, &cfg.stLayerAttr);
  } else {
    StopVoDevice(voDev);
    GetVoCfg_SD(voDev, &cfg.stPubAttr, &cfg.stLayerAttr);
  }
  // The record still holds the size from before the change, which the window scaling needs.
  const uint32_t oldW = rec.u32ScreenWidth, oldH = rec.u32ScreenHeight;
  const uint32_t newW = cfg.stLayerAttr.stDispRect.u32Width, newH = cfg.stLayerAttr.stDispRect.u32Height;
  const bool sizeChanged = oldW != newW || oldH != newH;
  if ((cfg.stPubAttr.enIntfType & VO_INTF_HDMI) && p.dspIdx == 0) stopHDMI();
  StartVoDevAndLayer(voDev, &cfg.stPubAttr, &cfg.stLayerAttr);
  if (hd && menuDev) StartPipLayer(voDev);
  if (bReEnable) {
    for (uint32_t c = 0; c < rec.winCnt && c < kDispVoChnCnt; ++c) {
      VO_CHN_ATTR_S a{};
      if (HI_S32 r = HI_MPI_VO_GetChnAttr(dev, static_cast<HI_S32>(c), &a)) {
        printf("5 Get channel attr failed with errno %#x!\n", r);
        continue;
      }
      // A rectangle without an area cannot be shown; its channel is skipped and its enable flag is
      // not set.
      if (a.stRect.u32Width == 0 || a.stRect.u32Height == 0) continue;
      if (hd && sizeChanged)
        a.stRect = ScaleRectHd(a.stRect, oldW, oldH, newW, newH);
      else if (!hd)
        a.stRect = ScaleRectSd(a.stRect, p.voStandard);
      if (HI_S32 r = HI_MPI_VO_SetChnAttr(dev, static_cast<HI_S32>(c), &a))
        printf("6 Set channel attr failed with errno %#x!\n", r);
      if (HI_S32 r = HI_MPI_VO_EnableChn(dev, static_cast<HI_S32>(c)))
        printf("<ReConfigVo>EnableChn:Invalid param voDev=%d chan=%d s32Ret=0x%x!\n", dev, c, r);
      rec.bChnEnable[c] = 1;
    }
  }
  // Applies the display's stored colours to the restarted device, so picture mode and brightness
  // outlast the change.
  HI_MPI_VO_SetDevCSC(dev, &g_DispCsc[disp]);
  StoreShowParaSize(voDev, cfg.stLayerAttr.stImageSize.u32Width, cfg.stLayerAttr.stImageSize.u32Height);
  return 0;
}
