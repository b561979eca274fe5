// Attributes of the HD (VGA/HDMI/BT.1120) and SD (CVBS) VO devices.
#include "vout/vo_cfg.h"

#include <cstdio>

#include "core/cascade_chan_map.h"
#include "core/dsp_init_para.h"
#include "core/vi_type.h"
#include "vout/disp_chan.h"

namespace {

// Modes 109 and 111 to 114 share 1920 x 1080 and differ only in sync, so the size alone does not
// identify a mode.
constexpr VgaModeTiming kVgaModes[] = {
    {103, 1024, 768, VO_OUTPUT_1024x768_60}, {107, 1280, 720, VO_OUTPUT_720P60},
    {109, 1920, 1080, VO_OUTPUT_1080I60},    {111, 1920, 1080, VO_OUTPUT_1080P60},
    {112, 1920, 1080, VO_OUTPUT_1080P50},    {113, 1920, 1080, VO_OUTPUT_1080P30},
    {114, 1920, 1080, VO_OUTPUT_1080P25},
};
// The 0 is a placeholder: VgaModeTimingOf overwrites it with the mode asked for.
constexpr VgaModeTiming kVgaModeOther = {0, 1280, 1024, VO_OUTPUT_1280x1024_60};

// Variants whose outputs never run double frame.
constexpr uint32_t kNoDoubleFrameViTypes[] = {22, 23, 24, 28, 29, 30, 31, 32, 33,
                                              34, 35, 36, 43, 44, 45, 46, 47, 48};

constexpr HI_S32 kHdmiTxIntfViTypes[] = {44, 45};

bool IsHdmiTxViType(uint32_t viType) {
  for (HI_S32 v : kHdmiTxIntfViTypes)
    if (static_cast<uint32_t>(v) == viType) return true;
  return false;
}

// The interface type of HD device `voDev`; false for a device that is not HD.
bool HdIntfType(uint32_t voDev, HI_S32* pIntf) {
  const DspInitPara& p = *g_pDspInitPara;
  // Tested before the device number, so a further chip gets BT.1120 for whatever voDev is passed,
  // even above 1.
  if (p.dspIdx != 0) {
    *pIntf = VO_INTF_BT1120;
    return true;
  }
  if (voDev > 1) return false;
  // The interfaces are bits that can be joined. With dispMode above 3 devices 0 and 1 get the same
  // joined set; with 3 or less the device number chooses. For example viType 44, dispMode 2 and
  // voDev 1 give BT.1120, while any viType other than 44 and 45 gives HDMI there.
  const bool both = p.dispMode > 3;
  if (IsHdmiTxViType(p.viType))
    *pIntf = both ? (VO_INTF_VGA | VO_INTF_HDMI | VO_INTF_BT1120)
                  : (voDev == 0 ? (VO_INTF_VGA | VO_INTF_HDMI) : VO_INTF_BT1120);
  else
    *pIntf = both ? (VO_INTF_VGA | VO_INTF_HDMI) : (voDev == 0 ? VO_INTF_VGA : VO_INTF_HDMI);
  return true;
}

}  // namespace

VgaModeTiming VgaModeTimingOf(uint32_t vgaMode) {
  for (const VgaModeTiming& t : kVgaModes)
    if (t.vgaMode == vgaMode) return t;
  VgaModeTiming t = kVgaModeOther;
  t.vgaMode = vgaMode;
  return t;
}

bool IsValidVgaMode(uint32_t vgaMode) {
  // The validity table over 103 to 111.
  constexpr bool kValid[9] = {true, false, true, false, true, false, false, false, true};
  // The two range tests must stand before the lookup, since they keep the index within 0 to 8.
  // Mode 105 reads entry 2 and is accepted; 109 reads entry 6 and is refused, although kVgaModes
  // has a row for it.
  return vgaMode >= 103 && vgaMode <= 111 && kValid[vgaMode - 103];
}

// Any one of three cases is enough: a listed variant, a first chip in a video cascade that has no
// channels of its own, or a further chip with a cascade entry in mode 1.
bool DoubleFrameOff() {
  const DspInitPara& p = *g_pDspInitPara;
  for (uint32_t v : kNoDoubleFrameViTypes)
    if (v == p.viType) return true;
  // A null range counts as no channels, and the null test comes first so that count is not read
  // through it.
  const bool noOwnChannels = g_pLocalChanRange == nullptr || g_pLocalChanRange->count == 0;
  if (p.dspIdx == 0 && bUseVideoCascade && IsViType20To48(p.viType) && noOwnChannels) return true;
  if (p.dspIdx != 0 && (g_VideoCascadeInfo[0].mode == 1 || g_VideoCascadeInfo[1].mode == 1)) return true;
  return false;
}

// For a device that is not HD it prints a line and leaves both structures as the caller passed
// them; the caller gets no other sign of the failure.
void GetVoCfg_HD(uint32_t voDev, VO_PUB_ATTR_S* pPub, VO_VIDEO_LAYER_ATTR_S* pLayer) {
  HI_S32 intf = 0;
  if (!HdIntfType(voDev, &intf)) {
    printf("Func: %s failed, voDev = %d\n", "GetVoCfg_HD", voDev);
    return;
  }
  const DspInitPara& p = *g_pDspInitPara;
  // A device number of 8 or more falls back to the mode of device 0, which keeps the index below
  // 8.
  const uint32_t mode = voDev < 8 ? p.vgaMode[voDev] : p.vgaMode[0];
  const VgaModeTiming t = VgaModeTimingOf(mode);
  printf("Func: %s, voDev %d, u32Width %d, u32Height %d\n", "GetVoCfg_HD", voDev, t.width, t.height);
  *pPub = VO_PUB_ATTR_S{};
  pPub->u32BgColor = 0;
  pPub->enIntfType = intf;
  pPub->enIntfSync = t.sync;
  pPub->bDoubleFrame = DoubleFrameOff() ? HI_FALSE : HI_TRUE;
  *pLayer = VO_VIDEO_LAYER_ATTR_S{};
  pLayer->stDispRect = {0, 0, t.width, t.height};
  pLayer->stImageSize = {t.width, t.height};
  // Only the image size shrinks here; the display rectangle keeps the size of the mode. In mode
  // 111 the rectangle stays 1920 x 1080 while the image is 1280 x 720.
  if (p.viType == 39 && mode >= 109 && mode <= 115) pLayer->stImageSize = {1280, 720};
  pLayer->u32DispFrmRt = static_cast<HI_U32>(GetVoFrameRate(voDev));
  pLayer->enPixFormat = PIXEL_FORMAT_YUV_SEMIPLANAR_420;
}

void GetVoCfg_SD(uint32_t voDev, VO_PUB_ATTR_S* pPub, VO_VIDEO_LAYER_ATTR_S* pLayer) {
  // Any standard other than 1 is taken as PAL with 576 lines. The device number affects nothing
  // but the frame rate.
  const bool ntsc = g_SdStandard == 1;
  const HI_U32 h = ntsc ? 480 : 576;
  *pPub = VO_PUB_ATTR_S{};
  pPub->enIntfType = VO_INTF_CVBS;
  pPub->enIntfSync = ntsc ? VO_OUTPUT_NTSC : VO_OUTPUT_PAL;
  pPub->bDoubleFrame = HI_FALSE;
  *pLayer = VO_VIDEO_LAYER_ATTR_S{};
  pLayer->stDispRect = {0, 0, 720, h};
  pLayer->stImageSize = {720, h};
  pLayer->u32DispFrmRt = static_cast<HI_U32>(GetVoFrameRate(voDev));
  pLayer->enPixFormat = PIXEL_FORMAT_YUV_SEMIPLANAR_420;
}
