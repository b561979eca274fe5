// VI module of the media platform stand-in: capture devices and channels. A channel
// delivers synthetic pictures (or frames of a raw YUV file) of the camera that the
// board profile wires to it, at its standard's rate, to whatever is bound to it.
#pragma once

#include "platform/mpi_sys.h"
#include "platform/mpi_video.h"

inline constexpr HI_S32 HI_ERR_VI_INVALID_DEVID = static_cast<HI_S32>(0xA0108001);
inline constexpr HI_S32 HI_ERR_VI_INVALID_CHNID = static_cast<HI_S32>(0xA0108002);
inline constexpr HI_S32 HI_ERR_VI_ILLEGAL_PARAM = static_cast<HI_S32>(0xA0108003);
inline constexpr HI_S32 HI_ERR_VI_NULL_PTR = static_cast<HI_S32>(0xA0108006);
inline constexpr HI_S32 HI_ERR_VI_FAILED_NOTCONFIG = static_cast<HI_S32>(0xA0108007);
inline constexpr HI_S32 HI_ERR_VI_NOT_PERM = static_cast<HI_S32>(0xA0108009);
inline constexpr HI_S32 HI_ERR_VI_BUF_EMPTY = static_cast<HI_S32>(0xA010800E);
inline constexpr HI_S32 HI_ERR_VI_BUSY = static_cast<HI_S32>(0xA0108012);

inline constexpr HI_S32 VIU_MAX_DEV_NUM = 8;
inline constexpr HI_S32 VIU_MAX_CHN_NUM = 32;
inline constexpr HI_S32 VIU_CASCADE_CHN = 32;  // the cascade input (system VI channel 4 maps here)

// Interface modes.
inline constexpr HI_S32 VI_MODE_BT656 = 0;
inline constexpr HI_S32 VI_MODE_BT1120_STANDARD = 3;
inline constexpr HI_S32 VI_MODE_BT1120_INTERLEAVED = 4;

struct VI_DEV_ATTR_S {
  HI_S32 enIntfMode;
  HI_S32 enWorkMode;       // 0 one, 1 two, 2 four channels per device
  HI_U32 au32CompMask[2];
  HI_S32 enClkEdge;
  HI_S32 enScanMode;
  HI_S32 s32AdChnId[4];
  HI_S32 enDataSeq;
  HI_U32 au32SynCfg[4];
  HI_BOOL bDataRev;        // the extra flag of the TVI boards
};
static_assert(sizeof(VI_DEV_ATTR_S) == 64);

// The capture attributes of a channel, thirteen words.
struct VI_CHN_ATTR_S {
  RECT_S stCapRect;
  SIZE_S stDestSize;
  HI_S32 enCapSel;         // 0 top, 1 bottom, 2 both fields
  HI_S32 enPixFormat;
  HI_BOOL bMirror;
  HI_BOOL bFlip;
  HI_BOOL bChromaResample;
  HI_S32 s32SrcFrameRate;
  HI_S32 s32FrameRate;     // -1: no frame-rate control
};
static_assert(sizeof(VI_CHN_ATTR_S) == 52);

struct VI_USERPIC_ATTR_S {
  HI_BOOL bPub;
  VIDEO_FRAME_INFO_S stUsrPicFrm;
};

HI_S32 HI_MPI_VI_SetDevAttr(HI_S32 ViDev, const VI_DEV_ATTR_S* pstDevAttr);
HI_S32 HI_MPI_VI_GetDevAttr(HI_S32 ViDev, VI_DEV_ATTR_S* pstDevAttr);
HI_S32 HI_MPI_VI_EnableDev(HI_S32 ViDev);
HI_S32 HI_MPI_VI_DisableDev(HI_S32 ViDev);
HI_S32 HI_MPI_VI_SetChnAttr(HI_S32 ViChn, const VI_CHN_ATTR_S* pstAttr);
HI_S32 HI_MPI_VI_GetChnAttr(HI_S32 ViChn, VI_CHN_ATTR_S* pstAttr);
HI_S32 HI_MPI_VI_SetChnMinorAttr(HI_S32 ViChn, const VI_CHN_ATTR_S* pstAttr);
HI_S32 HI_MPI_VI_ClearChnMinorAttr(HI_S32 ViChn);
HI_S32 HI_MPI_VI_ChnBind(HI_S32 ViChn, HI_S32 ViDev, HI_S32 ViWay);
HI_S32 HI_MPI_VI_ChnUnBind(HI_S32 ViChn);
// The VI device and way a channel is bound to (HI_ERR_VI_FAILED_NOTCONFIG when unbound).
struct VI_CHN_BIND_ATTR_S {
  HI_S32 ViDev;
  HI_S32 ViWay;
};
HI_S32 HI_MPI_VI_GetChnBind(HI_S32 ViChn, VI_CHN_BIND_ATTR_S* pstBind);
HI_S32 HI_MPI_VI_EnableChn(HI_S32 ViChn);
HI_S32 HI_MPI_VI_DisableChn(HI_S32 ViChn);
HI_S32 HI_MPI_VI_SetFrameDepth(HI_S32 ViChn, HI_U32 u32Depth);
HI_S32 HI_MPI_VI_GetFrameDepth(HI_S32 ViChn, HI_U32* pu32Depth);
// A picture of the channel; waits up to `u32MilliSec` (0: only what is due now).
HI_S32 HI_MPI_VI_GetFrameTimeOut(HI_S32 ViChn, VIDEO_FRAME_INFO_S* pstFrameInfo, HI_U32 u32MilliSec);
HI_S32 HI_MPI_VI_ReleaseFrame(HI_S32 ViChn, const VIDEO_FRAME_INFO_S* pstFrameInfo);
HI_S32 HI_MPI_VI_SetUserPic(const VI_USERPIC_ATTR_S* pstUsrPic);
HI_S32 HI_MPI_VI_EnableUserPic(HI_S32 ViChn);
HI_S32 HI_MPI_VI_DisableUserPic(HI_S32 ViChn);
HI_S32 HI_MPI_VI_EnableChnInterrupt(HI_S32 ViChn);
HI_S32 HI_MPI_VI_DisableChnInterrupt(HI_S32 ViChn);
HI_S32 HI_MPI_VI_EnableCascade(HI_S32 ViDev);
HI_S32 HI_MPI_VI_EnableCascadeChn(HI_S32 ViChn);
// The driver's one integer setting made before any device exists.
HI_S32 HI_MPI_VI_SetDrvIntParam(HI_S32 s32Value);

namespace plat {
// Drops every VI device and channel (tests).
void ViReset();
// The next captured picture of VI channel `viChn` for a bound consumer: the frame
// after `lastTimeRef` (the time reference of the consumer's last picture; 0xFFFFFFFF
// for none: the newest), waiting until it is captured. A consumer more than `depth`
// frames behind the capture gets the oldest of the last `depth` frames: the older
// ones were dropped from its full queue. The picture carries its capture PTS and
// stays valid until ViPutFrame. 0 or a VI error code.
HI_S32 ViTakeFrame(HI_S32 viChn, HI_U32 lastTimeRef, HI_U32 depth, HI_S32 timeoutMs, VIDEO_FRAME_INFO_S* out);
void ViPutFrame(HI_S32 viChn, const VIDEO_FRAME_INFO_S* frame);
}  // namespace plat
