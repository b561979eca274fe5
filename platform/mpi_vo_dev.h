// VO devices, video layers, the PIP layer, the cascade output and the graphics-layer
// binding of the media platform stand-in. Every change is recorded in the call log
// and as one line of chip<N>.vo.log.
#pragma once

#include "platform/mpi_vo.h"

// Interface types (bits) and syncs, our own values.
inline constexpr HI_S32 VO_INTF_CVBS = 0x01;
// The types are separate bits, so one HI_S32 can hold several of them: VGA with HDMI is 0x04 |
// 0x20 = 0x24. Test for one with a mask, not with ==.
inline constexpr HI_S32 VO_INTF_VGA = 0x04;
inline constexpr HI_S32 VO_INTF_BT1120 = 0x10;
inline constexpr HI_S32 VO_INTF_HDMI = 0x20;

// The fixed underlying type gives the enum the same size as the HI_S32 field enIntfSync. A sync
// converts to that field without a cast; reading it back as the enum needs one.
enum VO_INTF_SYNC_E : HI_S32 {
  VO_OUTPUT_PAL = 0,
  VO_OUTPUT_NTSC = 1,
  VO_OUTPUT_1080P24 = 2,
  VO_OUTPUT_1080P25 = 3,
  VO_OUTPUT_1080P30 = 4,
  VO_OUTPUT_720P50 = 5,
  VO_OUTPUT_720P60 = 6,
  VO_OUTPUT_1080I50 = 7,
  VO_OUTPUT_1080I60 = 8,
  VO_OUTPUT_1080P50 = 9,
  VO_OUTPUT_1080P60 = 10,
  VO_OUTPUT_576P50 = 11,
  VO_OUTPUT_480P60 = 12,
  VO_OUTPUT_800x600_60 = 13,
  VO_OUTPUT_1024x768_60 = 14,
  VO_OUTPUT_1280x1024_60 = 15,
  VO_OUTPUT_1366x768_60 = 16,
  VO_OUTPUT_1440x900_60 = 17,
  VO_OUTPUT_1280x800_60 = 18,
};

// The literal is above the largest positive HI_S32, so the cast makes the code negative. Callers
// have to test for a non-zero result, not for one above zero.
inline constexpr HI_S32 HI_ERR_VO_NOT_ENABLE = static_cast<HI_S32>(0xA00F8010);
inline constexpr HI_S32 HI_ERR_VO_ILLEGAL_PARAM = static_cast<HI_S32>(0xA00F8003);

struct VO_SYNC_INFO_S {
  HI_U32 words[16];  // user timing; always zero here
};

// enIntfType and enIntfSync are both plain HI_S32, so the compiler does not notice when a sync is
// stored as an interface type or the other way round.
struct VO_PUB_ATTR_S {
  HI_U32 u32BgColor;
  HI_S32 enIntfType;
  HI_S32 enIntfSync;
  VO_SYNC_INFO_S stSyncInfo;
  HI_BOOL bDoubleFrame;
};

// Shared by a device's video layer and the PIP layer; a change of a field reaches the calls and
// the view of both.
struct VO_VIDEO_LAYER_ATTR_S {
  RECT_S stDispRect;
  SIZE_S stImageSize;
  HI_U32 u32DispFrmRt;
  HI_S32 enPixFormat;
};

struct VO_CSC_S {
  HI_S32 enCscMatrix;
  HI_U32 u32Luma;
  HI_U32 u32Contrast;
  HI_U32 u32Hue;
  HI_U32 u32Satuature;
};

// Repeats the five fields of VO_CSC_S in the same order and adds the gain. It is a type of its
// own, so one cannot be assigned to the other as a whole.
struct VO_VGA_PARAM_S {
  HI_S32 enCscMatrix;
  HI_U32 u32Luma;
  HI_U32 u32Contrast;
  HI_U32 u32Hue;
  HI_U32 u32Satuature;
  HI_U32 u32Gain;
};

struct VO_CAS_ATTR_S {
  HI_BOOL bSlave;
  HI_S32 enCasRgn;   // 0: 64 regions
  HI_S32 enCasMode;  // 0 single, 1 dual
};

struct POINT_S {
  HI_S32 s32X;
  HI_S32 s32Y;
};

inline constexpr HI_S32 VO_MAX_GFX_BIND = 4;  // movable graphics layers
inline constexpr HI_S32 VO_CAS_POSITIONS = 64;

HI_S32 HI_MPI_VO_SetPubAttr(HI_S32 VoDev, const VO_PUB_ATTR_S* pstAttr);
HI_S32 HI_MPI_VO_GetPubAttr(HI_S32 VoDev, VO_PUB_ATTR_S* pstAttr);
HI_S32 HI_MPI_VO_Enable(HI_S32 VoDev);
HI_S32 HI_MPI_VO_Disable(HI_S32 VoDev);
HI_S32 HI_MPI_VO_SetDispBufLen(HI_S32 VoDev, HI_U32 u32BufLen);
HI_S32 HI_MPI_VO_GetDispBufLen(HI_S32 VoDev, HI_U32* pu32BufLen);
HI_S32 HI_MPI_VO_SetVtth(HI_S32 VoDev, HI_U32 u32Vtth);
HI_S32 HI_MPI_VO_SetPlayToleration(HI_S32 VoDev, HI_U32 u32Toleration);
HI_S32 HI_MPI_VO_SetDevCSC(HI_S32 VoDev, const VO_CSC_S* pstCsc);
HI_S32 HI_MPI_VO_GetVgaParam(HI_S32 VoDev, VO_VGA_PARAM_S* pstParam);
HI_S32 HI_MPI_VO_SetVgaParam(HI_S32 VoDev, const VO_VGA_PARAM_S* pstParam);

HI_S32 HI_MPI_VO_SetVideoLayerAttr(HI_S32 VoDev, const VO_VIDEO_LAYER_ATTR_S* pstAttr);
HI_S32 HI_MPI_VO_GetVideoLayerAttr(HI_S32 VoDev, VO_VIDEO_LAYER_ATTR_S* pstAttr);
HI_S32 HI_MPI_VO_EnableVideoLayer(HI_S32 VoDev);
HI_S32 HI_MPI_VO_DisableVideoLayer(HI_S32 VoDev);

// There is one PIP layer for all devices: the bind calls name a device, the other PIP calls do
// not.
HI_S32 HI_MPI_VO_PipLayerBindDev(HI_S32 VoDev);
HI_S32 HI_MPI_VO_PipLayerUnBindDev(HI_S32 VoDev);
HI_S32 HI_MPI_VO_SetPipLayerAttr(const VO_VIDEO_LAYER_ATTR_S* pstAttr);
HI_S32 HI_MPI_VO_GetPipLayerAttr(VO_VIDEO_LAYER_ATTR_S* pstAttr);
HI_S32 HI_MPI_VO_EnablePipLayer();
HI_S32 HI_MPI_VO_DisablePipLayer();

HI_S32 HI_MPI_VO_SetChnDispPos(HI_S32 VoDev, HI_S32 VoChn, const POINT_S* pstPos);

HI_S32 HI_MPI_VO_SetCascadeAttr(const VO_CAS_ATTR_S* pstAttr);
HI_S32 HI_MPI_VO_EnableCascadeDev(HI_S32 VoCasDev);
HI_S32 HI_MPI_VO_SetCascadePattern(HI_S32 VoCasDev, HI_U32 u32Pattern);
// The position comes first here and the device second, unlike the other calls that take a device.
// All three are integers, so swapped arguments still compile.
HI_S32 HI_MPI_VO_CascadePosBindChn(HI_U32 u32Pos, HI_S32 VoCasDev, HI_S32 VoChn);
HI_S32 HI_MPI_VO_EnableCascade();

HI_S32 HI_MPI_VO_GfxLayerBindDev(HI_S32 GfxLayer, HI_S32 VoDev);
HI_S32 HI_MPI_VO_GfxLayerUnBindDev(HI_S32 GfxLayer, HI_S32 VoDev);
HI_S32 HI_MPI_VO_SetGfxLayerCSC(HI_S32 GfxLayer, const VO_CSC_S* pstCsc);

namespace plat {
struct VoDevView {
  bool enabled;
  bool pubSet;
  VO_PUB_ATTR_S pub;
  HI_U32 bufLen;
  HI_U32 vtth;
  HI_U32 toleration;
  VO_CSC_S csc;
  VO_VGA_PARAM_S vga;
  bool layerEnabled;
  VO_VIDEO_LAYER_ATTR_S layer;
  bool casDevEnabled;
  HI_U32 casPattern;
  // Channel 0 is a real channel, so a view that is merely zeroed reads as bound to it at every
  // position; -1 has to be written explicitly.
  HI_S32 casPosChn[VO_CAS_POSITIONS];  // -1 unbound
};
struct VoGlobalView {
  HI_S32 pipDev;  // -1 unbound
  bool pipEnabled;
  VO_VIDEO_LAYER_ATTR_S pip;
  bool casAttrSet;
  VO_CAS_ATTR_S cas;
  bool casEnabled;
  HI_S32 gfxDev[VO_MAX_GFX_BIND];  // -1 unbound
  // Has more entries than gfxDev, so an index that fits here may be past the end of the binding
  // table.
  VO_CSC_S gfxCsc[8];
};
// Check the result before reading the view, as the screen code does before it looks at
// layerEnabled.
bool VoDevState(HI_S32 dev, VoDevView* out);
VoGlobalView VoGlobalState();
void VoDevReset();
}  // namespace plat
