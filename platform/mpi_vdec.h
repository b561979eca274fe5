// VDEC module of the media platform stand-in: H.264, MPEG-4 part 2 and MJPEG
// channels decoded by libavcodec without frame threads and with low delay, so each
// sent access unit gives its picture at once. Pictures are NV12 in the run's
// physical memory and keep the PTS of their send. A channel queues at most its
// display-frame count of pictures (the oldest is dropped, sends never wait on a
// reader); a VPSS group bound to {5, 0, chn} gets every picture too. Each picture
// appends a line to $DSPMEDIA_RUN/chip<N>.vdec.log.
#pragma once

#include "platform/mpi_video.h"

using VDEC_CHN = HI_S32;

inline constexpr HI_S32 VDEC_MAX_CHN_NUM = 64;
inline constexpr HI_U32 kVdecPrtclWords = 8;
inline constexpr HI_U32 kVdecPrtclDisplayFrames = 4;  // word of the display-frame count

inline constexpr HI_S32 HI_ERR_VDEC_INVALID_CHNID = static_cast<HI_S32>(0xA0058002);
inline constexpr HI_S32 HI_ERR_VDEC_ILLEGAL_PARAM = static_cast<HI_S32>(0xA0058003);
inline constexpr HI_S32 HI_ERR_VDEC_EXIST = static_cast<HI_S32>(0xA0058004);
inline constexpr HI_S32 HI_ERR_VDEC_UNEXIST = static_cast<HI_S32>(0xA0058005);
inline constexpr HI_S32 HI_ERR_VDEC_NULL_PTR = static_cast<HI_S32>(0xA0058006);
inline constexpr HI_S32 HI_ERR_VDEC_NOT_SUPPORT = static_cast<HI_S32>(0xA0058008);
inline constexpr HI_S32 HI_ERR_VDEC_NOT_PERM = static_cast<HI_S32>(0xA0058009);
inline constexpr HI_S32 HI_ERR_VDEC_NOMEM = static_cast<HI_S32>(0xA005800C);  // the zone is full
inline constexpr HI_S32 HI_ERR_VDEC_BUF_EMPTY = static_cast<HI_S32>(0xA005800E);
inline constexpr HI_S32 HI_ERR_VDEC_BUF_FULL = static_cast<HI_S32>(0xA005800F);

struct VDEC_ATTR_VIDEO_S {
  HI_U32 u32RefFrameNum;
  HI_S32 enMode;  // 1: frame mode
  HI_BOOL bTemporalMvpEnable;  // B frames
};
struct VDEC_ATTR_JPEG_S {
  HI_S32 enMode;  // 1: frame mode
};
struct VDEC_CHN_ATTR_S {
  HI_U32 enType;  // 96 H.264, 230 MPEG-4 part 2, 1002 MJPEG
  HI_U32 u32BufSize;
  HI_U32 u32Priority;
  HI_U32 u32PicWidth;
  HI_U32 u32PicHeight;
  union {
    VDEC_ATTR_VIDEO_S stVdecVideoAttr;
    VDEC_ATTR_JPEG_S stVdecJpegAttr;
  };
};
struct VDEC_PRTCL_PARAM_S {
  HI_U32 au32Param[kVdecPrtclWords];
};
struct VDEC_STREAM_S {
  HI_U8* pu8Addr;
  HI_U32 u32Len;
  HI_U64 u64PTS;
  HI_BOOL bEndOfStream;
};
struct VDEC_CHN_STAT_S {
  HI_U32 u32LeftStreamBytes;
  HI_U32 u32LeftStreamFrames;
  HI_U32 u32LeftPics;
  HI_BOOL bStartRecvStream;
  HI_U32 u32RecvStreamFrames;
  HI_U32 u32DecodeStreamFrames;
};

// The stream buffer comes from the channel's zone (HI_MPI_SYS_SetMemConf of {5, 0, chn}).
HI_S32 HI_MPI_VDEC_CreateChn(VDEC_CHN VdChn, const VDEC_CHN_ATTR_S* pstAttr);
HI_S32 HI_MPI_VDEC_DestroyChn(VDEC_CHN VdChn);
HI_S32 HI_MPI_VDEC_GetChnAttr(VDEC_CHN VdChn, VDEC_CHN_ATTR_S* pstAttr);
HI_S32 HI_MPI_VDEC_GetPrtclParam(VDEC_CHN VdChn, VDEC_PRTCL_PARAM_S* pstParam);
HI_S32 HI_MPI_VDEC_SetPrtclParam(VDEC_CHN VdChn, const VDEC_PRTCL_PARAM_S* pstParam);
HI_S32 HI_MPI_VDEC_StartRecvStream(VDEC_CHN VdChn);
HI_S32 HI_MPI_VDEC_StopRecvStream(VDEC_CHN VdChn);
HI_S32 HI_MPI_VDEC_Query(VDEC_CHN VdChn, VDEC_CHN_STAT_S* pstStat);
// Drops the decoder state and every queued picture.
HI_S32 HI_MPI_VDEC_ResetChn(VDEC_CHN VdChn);
// One access unit. A unit above u32BufSize is refused; a unit that does not decode
// is counted and gives no picture.
HI_S32 HI_MPI_VDEC_SendStream(VDEC_CHN VdChn, const VDEC_STREAM_S* pstStream, HI_S32 s32MilliSec);
// The oldest queued picture; waits up to `s32MilliSec` (-1 for ever).
HI_S32 HI_MPI_VDEC_GetImage(VDEC_CHN VdChn, VIDEO_FRAME_INFO_S* pstFrame, HI_S32 s32MilliSec);
HI_S32 HI_MPI_VDEC_ReleaseImage(VDEC_CHN VdChn, const VIDEO_FRAME_INFO_S* pstFrame);

namespace plat {
// Destroys every channel (tests).
void VdecReset();
}  // namespace plat
