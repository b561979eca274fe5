// VENC module of the media platform stand-in: H.264 encoder groups with one channel
// each, encoded by OpenH264. One NAL unit per pack (4-byte start codes); a key frame
// is SPS, PPS and IDR; no B-frames. Streams queue per channel, bounded by the
// maximum stream count; a pollable descriptor is readable while a stream waits.
#pragma once

#include "platform/mpi_types.h"

using VENC_GRP = HI_S32;
using VENC_CHN = HI_S32;

inline constexpr HI_S32 VENC_MAX_GRP_NUM = 144;
inline constexpr HI_U32 kVencPayloadH264 = 96;
inline constexpr HI_U32 kVencMaxPacks = 16;  // packs one stream holds at most

// Our own result codes of the VENC module.
inline constexpr HI_S32 HI_ERR_VENC_INVALID_CHNID = static_cast<HI_S32>(0xA0078002);
inline constexpr HI_S32 HI_ERR_VENC_ILLEGAL_PARAM = static_cast<HI_S32>(0xA0078003);
inline constexpr HI_S32 HI_ERR_VENC_EXIST = static_cast<HI_S32>(0xA0078004);
inline constexpr HI_S32 HI_ERR_VENC_UNEXIST = static_cast<HI_S32>(0xA0078005);
inline constexpr HI_S32 HI_ERR_VENC_NULL_PTR = static_cast<HI_S32>(0xA0078006);
inline constexpr HI_S32 HI_ERR_VENC_NOT_PERM = static_cast<HI_S32>(0xA0078009);
inline constexpr HI_S32 HI_ERR_VENC_NOMEM = static_cast<HI_S32>(0xA007800C);
inline constexpr HI_S32 HI_ERR_VENC_BUF_EMPTY = static_cast<HI_S32>(0xA007800E);
inline constexpr HI_S32 HI_ERR_VENC_BUF_FULL = static_cast<HI_S32>(0xA007800F);
inline constexpr HI_S32 HI_ERR_VENC_BUSY = static_cast<HI_S32>(0xA0078012);

// Rate-control modes (the values the encoder set-up names).
enum VENC_RC_MODE_E : HI_S32 {
  VENC_RC_MODE_H264CBR = 1,
  VENC_RC_MODE_H264VBR = 2,
  VENC_RC_MODE_H264CBRv2 = 13,
  VENC_RC_MODE_H264VBRv2 = 14,
};

struct VENC_ATTR_H264_S {
  HI_U32 u32MaxPicWidth, u32MaxPicHeight;
  HI_U32 u32PicWidth, u32PicHeight;
  HI_U32 u32BufSize;
  HI_U32 u32Profile;  // 0 baseline, 1 main, 2 high
  HI_BOOL bByFrame;   // frame mode (not slices)
  HI_BOOL bField;     // field encoding
  HI_BOOL bMainStream;
  HI_U32 u32Priority;
  HI_BOOL bVIField;   // the input pictures are fields
};

struct VENC_ATTR_H264_CBR_S {
  HI_U32 u32Gop, u32StatTime, u32ViFrmRate;
  HI_U32 fr32TargetFrmRate;  // frames per second, or (denominator << 16) | 1
  HI_U32 u32BitRate;         // kbit/s
  HI_U32 u32FluctuateLevel;
};

struct VENC_ATTR_H264_VBR_S {
  HI_U32 u32Gop, u32StatTime, u32ViFrmRate;
  HI_U32 fr32TargetFrmRate;
  HI_U32 u32MaxBitRate;  // kbit/s
  HI_U32 u32MaxQp, u32MinQp;
};

struct VENC_CHN_ATTR_S {
  HI_U32 enType;  // payload type, 96 H.264
  VENC_ATTR_H264_S stAttrH264e;
  HI_S32 enRcMode;  // VENC_RC_MODE_E
  union {
    VENC_ATTR_H264_CBR_S stAttrH264Cbr;  // modes 1 and 13
    VENC_ATTR_H264_VBR_S stAttrH264Vbr;  // modes 2 and 14
  };
};

struct VENC_PARAM_H264_VUI_S {
  HI_U32 timing_info_present_flag;
  HI_U32 num_units_in_tick;
  HI_U32 time_scale;
  HI_U32 fixed_frame_rate_flag;
};

// Super-frame handling of one rate-control mode.
struct VENC_PARAM_H264_SUPERFRM_S {
  HI_U32 u32SuperFrmMode;  // 2: re-encode
  HI_U32 u32SuperIFrmBitsThr;
  HI_U32 u32SuperPFrmBitsThr;
};

struct VENC_RC_PARAM_S {
  HI_U32 u32ThrdI[12];
  HI_U32 u32ThrdP[12];
  VENC_PARAM_H264_SUPERFRM_S stParamH264Cbr;  // modes 1 and 13
  VENC_PARAM_H264_SUPERFRM_S stParamH264Vbr;  // modes 2 and 14
};

struct VENC_GRP_FRMRATE_S {
  HI_S32 s32ViFrmRate;    // pictures per second that arrive
  HI_S32 s32VpssFrmRate;  // pictures per second that are encoded
};

// One pack: a NAL unit in one piece (the second piece is always empty here).
struct VENC_PACK_S {
  HI_U32 u32PhyAddr[2];
  HI_U8* pu8Addr[2];
  HI_U32 u32Len[2];
  HI_U64 u64PTS;  // microseconds
  HI_BOOL bFieldEnd;
  HI_BOOL bFrameEnd;
  HI_U32 DataType;  // NAL unit type
};

// Reference slice kind of a frame (enRefSliceType): the layer of a layered stream it
// belongs to, by the playback speed that still needs it.
inline constexpr HI_U32 H264E_REFSLICE_FOR_1X = 1;       // referenced, needed at 1x only
inline constexpr HI_U32 H264E_REFSLICE_FOR_2X = 2;       // referenced by the top layer: kept at 2x
inline constexpr HI_U32 H264E_REFSLICE_FOR_4X = 5;       // the base layer, key frames included: kept at 4x
inline constexpr HI_U32 H264E_REFSLICE_NOT_FOR_REF = 6;  // referenced by no frame

// Reference modes (HI_MPI_VENC_SetH264eRefMode): 5 is a layered stream of three
// temporal layers in groups of four frames (base, top, middle, top); any other mode
// a single layer of base frames.
inline constexpr HI_U32 kVencRefModeLayered = 5;

struct VENC_STREAM_S {
  VENC_PACK_S* pstPack;  // the caller's array
  HI_U32 u32PackCount;   // in: room of the array; out: packs fetched
  HI_U32 u32Seq;
  HI_U32 enRefSliceType;
};

struct VENC_CHN_STAT_S {
  HI_U32 u32LeftPics;
  HI_U32 u32LeftStreamBytes;
  HI_U32 u32LeftStreamFrames;
  HI_U32 u32CurPacks;  // packs of the oldest waiting stream
};

// A picture handed to a group: semi-planar 4:2:0 (or 4:2:2) in process memory.
struct VENC_PIC_S {
  HI_U32 u32Width, u32Height;
  const HI_U8* pY;
  const HI_U8* pUV;
  HI_U32 u32StrideY, u32StrideUV;
  HI_BOOL bYuv422;
  HI_U64 u64Pts;  // microseconds
};

HI_S32 HI_MPI_VENC_CreateGroup(VENC_GRP grp);
HI_S32 HI_MPI_VENC_DestroyGroup(VENC_GRP grp);
HI_S32 HI_MPI_VENC_CreateChn(VENC_CHN chn, const VENC_CHN_ATTR_S* pAttr);
HI_S32 HI_MPI_VENC_DestroyChn(VENC_CHN chn);
HI_S32 HI_MPI_VENC_RegisterChn(VENC_GRP grp, VENC_CHN chn);
HI_S32 HI_MPI_VENC_UnRegisterChn(VENC_CHN chn);
HI_S32 HI_MPI_VENC_StartRecvPic(VENC_CHN chn);
HI_S32 HI_MPI_VENC_StopRecvPic(VENC_CHN chn);
HI_S32 HI_MPI_VENC_SetChnAttr(VENC_CHN chn, const VENC_CHN_ATTR_S* pAttr);
HI_S32 HI_MPI_VENC_GetChnAttr(VENC_CHN chn, VENC_CHN_ATTR_S* pAttr);
HI_S32 HI_MPI_VENC_SetMaxStreamCnt(VENC_CHN chn, HI_U32 u32MaxStrmCnt);
HI_S32 HI_MPI_VENC_GetH264Vui(VENC_CHN chn, VENC_PARAM_H264_VUI_S* pVui);
HI_S32 HI_MPI_VENC_SetH264Vui(VENC_CHN chn, const VENC_PARAM_H264_VUI_S* pVui);
HI_S32 HI_MPI_VENC_GetRcPara(VENC_CHN chn, VENC_RC_PARAM_S* pRc);
HI_S32 HI_MPI_VENC_SetRcPara(VENC_CHN chn, const VENC_RC_PARAM_S* pRc);
HI_S32 HI_MPI_VENC_SetH264eRefMode(VENC_CHN chn, HI_U32 mode);
HI_S32 HI_MPI_VENC_SetGrpFrmRate(VENC_GRP grp, const VENC_GRP_FRMRATE_S* pRate);
HI_S32 HI_MPI_VENC_RequestIDR(VENC_CHN chn);
HI_S32 HI_MPI_VENC_Query(VENC_CHN chn, VENC_CHN_STAT_S* pStat);
// s32MilliSec 0: no wait; -1 waits for ever; else up to that many milliseconds.
HI_S32 HI_MPI_VENC_GetStream(VENC_CHN chn, VENC_STREAM_S* pStream, HI_S32 s32MilliSec);
HI_S32 HI_MPI_VENC_ReleaseStream(VENC_CHN chn, VENC_STREAM_S* pStream);
// A descriptor that polls readable while a stream waits; -1 for no channel.
HI_S32 HI_MPI_VENC_GetFd(VENC_CHN chn);
// Hands one picture to a group: encoded at once by the channel registered to it when
// that channel receives and the group's frame-rate control keeps the picture.
HI_S32 HI_MPI_VENC_SendFrame(VENC_GRP grp, const VENC_PIC_S* pPic);

namespace plat {
// Destroys every group and channel (tests).
void VencResetAll();
}  // namespace plat
