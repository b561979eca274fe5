// VPSS module of the media platform stand-in: groups of one input and five output
// ports. A port hands out pictures of its group's input (VI, another group's port,
// or frames sent by the user), cropped, pre-scaled and scaled in our own code, at the
// group's frame rate; a consumer pulls them with HI_MPI_VPSS_GetChnFrame and gets
// every captured picture in turn, with its capture PTS.
#pragma once

#include "platform/mpi_sys.h"
#include "platform/mpi_video.h"

inline constexpr HI_S32 HI_ERR_VPSS_INVALID_DEVID = static_cast<HI_S32>(0xA0078001);
inline constexpr HI_S32 HI_ERR_VPSS_INVALID_CHNID = static_cast<HI_S32>(0xA0078002);
inline constexpr HI_S32 HI_ERR_VPSS_ILLEGAL_PARAM = static_cast<HI_S32>(0xA0078003);
inline constexpr HI_S32 HI_ERR_VPSS_EXIST = static_cast<HI_S32>(0xA0078004);
inline constexpr HI_S32 HI_ERR_VPSS_UNEXIST = static_cast<HI_S32>(0xA0078005);
inline constexpr HI_S32 HI_ERR_VPSS_NULL_PTR = static_cast<HI_S32>(0xA0078006);
inline constexpr HI_S32 HI_ERR_VPSS_NOT_PERM = static_cast<HI_S32>(0xA0078009);
inline constexpr HI_S32 HI_ERR_VPSS_NOMEM = static_cast<HI_S32>(0xA007800C);
inline constexpr HI_S32 HI_ERR_VPSS_BUF_EMPTY = static_cast<HI_S32>(0xA007800E);
inline constexpr HI_S32 HI_ERR_VPSS_BUSY = static_cast<HI_S32>(0xA0078012);

inline constexpr HI_S32 VPSS_MAX_GRP_NUM = 128;
// Pictures of a group's VI input queued for one port: a port whose consumer falls
// further behind the capture loses the oldest. Sixteen, more than half a second at
// 25 frames per second: an encoder of the stand-in that a loaded machine holds up
// for a while catches up without a loss.
inline constexpr HI_U32 kVpssInputDepth = 16;
inline constexpr HI_S32 VPSS_MAX_CHN_NUM = 5;

struct VPSS_GRP_ATTR_S {
  HI_U32 u32MaxW;
  HI_U32 u32MaxH;
  HI_S32 enPixFmt;
  HI_BOOL bDrEn;
  HI_BOOL bDbEn;
  HI_BOOL bIeEn;
  HI_BOOL bNrEn;
  HI_BOOL bHistEn;
  HI_S32 enDieMode;  // 0 automatic, 1 off
};
static_assert(sizeof(VPSS_GRP_ATTR_S) == 36);

inline constexpr HI_U32 kVpssGrpParamWords = 13;
struct VPSS_GRP_PARAM_S {
  HI_U32 au32Param[kVpssGrpParamWords];
};
static_assert(sizeof(VPSS_GRP_PARAM_S) == 52);

struct VPSS_CHN_ATTR_S {
  HI_BOOL bSpEn;
  HI_BOOL bFrameEn;
};

// Channel modes: automatic (the input's size) or user (a fixed size and format).
inline constexpr HI_S32 VPSS_CHN_MODE_AUTO = 0;
inline constexpr HI_S32 VPSS_CHN_MODE_USER = 1;
struct VPSS_CHN_MODE_S {
  HI_S32 enChnMode;
  HI_U32 u32Width;
  HI_U32 u32Height;
  HI_BOOL bDouble;
  HI_S32 enPixelFormat;
};

struct VPSS_PRESCALE_INFO_S {
  HI_BOOL bPreScale;
  HI_S32 enCapSel;
  SIZE_S stDestSize;
};

struct VPSS_CROP_INFO_S {
  HI_BOOL bEnable;
  HI_S32 enCropCoordinate;  // 1: absolute coordinates
  RECT_S stCropRect;
};

struct VPSS_FRAME_RATE_S {
  HI_S32 s32SrcFrmRate;
  HI_S32 s32DstFrmRate;  // -1/-1: no frame-rate control
};

struct VPSS_CHN_NR_PARAM_S {
  HI_U32 au32Param[4];
};

HI_S32 HI_MPI_VPSS_CreateGrp(HI_S32 VpssGrp, const VPSS_GRP_ATTR_S* pstGrpAttr);
HI_S32 HI_MPI_VPSS_DestroyGrp(HI_S32 VpssGrp);
HI_S32 HI_MPI_VPSS_StartGrp(HI_S32 VpssGrp);
HI_S32 HI_MPI_VPSS_StopGrp(HI_S32 VpssGrp);
HI_S32 HI_MPI_VPSS_ResetGrp(HI_S32 VpssGrp);
HI_S32 HI_MPI_VPSS_GetGrpAttr(HI_S32 VpssGrp, VPSS_GRP_ATTR_S* pstGrpAttr);
HI_S32 HI_MPI_VPSS_SetGrpAttr(HI_S32 VpssGrp, const VPSS_GRP_ATTR_S* pstGrpAttr);
HI_S32 HI_MPI_VPSS_GetGrpParam(HI_S32 VpssGrp, VPSS_GRP_PARAM_S* pstParam);
HI_S32 HI_MPI_VPSS_SetGrpParam(HI_S32 VpssGrp, const VPSS_GRP_PARAM_S* pstParam);
HI_S32 HI_MPI_VPSS_SetChnAttr(HI_S32 VpssGrp, HI_S32 VpssChn, const VPSS_CHN_ATTR_S* pstChnAttr);
HI_S32 HI_MPI_VPSS_EnableChn(HI_S32 VpssGrp, HI_S32 VpssChn);
HI_S32 HI_MPI_VPSS_DisableChn(HI_S32 VpssGrp, HI_S32 VpssChn);
HI_S32 HI_MPI_VPSS_SetChnMode(HI_S32 VpssGrp, HI_S32 VpssChn, const VPSS_CHN_MODE_S* pstMode);
HI_S32 HI_MPI_VPSS_GetChnMode(HI_S32 VpssGrp, HI_S32 VpssChn, VPSS_CHN_MODE_S* pstMode);
HI_S32 HI_MPI_VPSS_SetPreScale(HI_S32 VpssGrp, const VPSS_PRESCALE_INFO_S* pstInfo);
HI_S32 HI_MPI_VPSS_GetCropCfg(HI_S32 VpssGrp, VPSS_CROP_INFO_S* pstCrop);
HI_S32 HI_MPI_VPSS_SetCropCfg(HI_S32 VpssGrp, const VPSS_CROP_INFO_S* pstCrop);
HI_S32 HI_MPI_VPSS_SetGrpFrameRate(HI_S32 VpssGrp, const VPSS_FRAME_RATE_S* pstRate);
HI_S32 HI_MPI_VPSS_SetGrpField(HI_S32 VpssGrp, HI_S32 enCapSel);
HI_S32 HI_MPI_VPSS_GetChnNrParam(HI_S32 VpssGrp, HI_S32 VpssChn, VPSS_CHN_NR_PARAM_S* pstParam);
HI_S32 HI_MPI_VPSS_SetChnNrParam(HI_S32 VpssGrp, HI_S32 VpssChn, const VPSS_CHN_NR_PARAM_S* pstParam);
// A user picture into the group's input (used when nothing is bound to it).
HI_S32 HI_MPI_VPSS_SendFrame(HI_S32 VpssGrp, const VIDEO_FRAME_INFO_S* pstFrame, HI_S32 s32MilliSec);
// The same without a wait, as the zero channel's feeder sends.
HI_S32 HI_MPI_VPSS_UserSendFrame(HI_S32 VpssGrp, const VIDEO_FRAME_INFO_S* pstFrame);
// The next picture of port `VpssChn`; waits up to `s32MilliSec` (-1 for ever).
HI_S32 HI_MPI_VPSS_GetChnFrame(HI_S32 VpssGrp, HI_S32 VpssChn, VIDEO_FRAME_INFO_S* pstFrame, HI_S32 s32MilliSec);
HI_S32 HI_MPI_VPSS_ReleaseChnFrame(HI_S32 VpssGrp, HI_S32 VpssChn, const VIDEO_FRAME_INFO_S* pstFrame);

namespace plat {
// Drops every group (tests).
void VpssReset();
// The state a test reads back.
struct VpssGrpInfo {
  bool created, started;
  VPSS_GRP_ATTR_S attr;
  VPSS_GRP_PARAM_S param;
  bool chnEnabled[VPSS_MAX_CHN_NUM];
  VPSS_CHN_MODE_S chnMode[VPSS_MAX_CHN_NUM];
  VPSS_PRESCALE_INFO_S preScale;
  VPSS_CROP_INFO_S crop;
  VPSS_FRAME_RATE_S frameRate;
  VPSS_CHN_NR_PARAM_S nr[VPSS_MAX_CHN_NUM];
};
bool VpssGetInfo(HI_S32 grp, VpssGrpInfo* out);
}  // namespace plat
