// AI and AO modules of the media platform stand-in: device attributes, channel
// enables, AI frames of each channel's tone on the PTS clock, AO resampling state.
#pragma once

#include "platform/mpi_types.h"

using AUDIO_DEV = HI_S32;
using AI_CHN = HI_S32;
using AO_CHN = HI_S32;

inline constexpr HI_S32 kAioMaxDev = 8;
inline constexpr HI_S32 kAioMaxChn = 16;

inline constexpr HI_S32 HI_ERR_AI_INVALID_DEVID = static_cast<HI_S32>(0xA0158001);
inline constexpr HI_S32 HI_ERR_AI_INVALID_CHNID = static_cast<HI_S32>(0xA0158002);
inline constexpr HI_S32 HI_ERR_AI_ILLEGAL_PARAM = static_cast<HI_S32>(0xA0158003);
inline constexpr HI_S32 HI_ERR_AI_NULL_PTR = static_cast<HI_S32>(0xA0158006);
inline constexpr HI_S32 HI_ERR_AI_NOT_CONFIG = static_cast<HI_S32>(0xA0158007);
inline constexpr HI_S32 HI_ERR_AI_NOT_ENABLED = static_cast<HI_S32>(0xA0158010);
inline constexpr HI_S32 HI_ERR_AI_BUF_EMPTY = static_cast<HI_S32>(0xA015800E);
inline constexpr HI_S32 HI_ERR_AO_INVALID_DEVID = static_cast<HI_S32>(0xA0168001);
inline constexpr HI_S32 HI_ERR_AO_INVALID_CHNID = static_cast<HI_S32>(0xA0168002);
inline constexpr HI_S32 HI_ERR_AO_ILLEGAL_PARAM = static_cast<HI_S32>(0xA0168003);
inline constexpr HI_S32 HI_ERR_AO_NULL_PTR = static_cast<HI_S32>(0xA0168006);
inline constexpr HI_S32 HI_ERR_AO_NOT_CONFIG = static_cast<HI_S32>(0xA0168007);
inline constexpr HI_S32 HI_ERR_AO_NOT_ENABLED = static_cast<HI_S32>(0xA0168010);

struct AIO_ATTR_S {
  HI_U32 enSamplerate;
  HI_U32 enBitwidth;   // 1: 16 bit
  HI_U32 enWorkmode;   // I2S 0 master, 1 slave
  HI_U32 enSoundmode;  // 0 mono
  HI_U32 u32EXFlag;
  HI_U32 u32FrmNum;
  HI_U32 u32PtNumPerFrm;
  HI_U32 u32ChnCnt;
  HI_U32 u32ClkSel;
};

struct AI_CHN_PARAM_S {
  HI_U32 u32UsrFrmDepth;
};

struct AUDIO_FRAME_S {
  HI_U32 enBitwidth;
  HI_U32 enSoundmode;
  HI_U8* pVirAddr;
  HI_U64 u64TimeStamp;  // microseconds
  HI_U32 u32Seq;
  HI_U32 u32Len;  // bytes
};

struct AUDIO_RESAMPLE_ATTR_S {
  HI_U32 u32InPointNum;
  HI_U32 enInSampleRate;
  HI_U32 enReSampleType;  // 1..6
};

HI_S32 HI_MPI_AI_SetPubAttr(AUDIO_DEV dev, const AIO_ATTR_S* pAttr);
HI_S32 HI_MPI_AI_GetPubAttr(AUDIO_DEV dev, AIO_ATTR_S* pAttr);
HI_S32 HI_MPI_AI_Enable(AUDIO_DEV dev);
HI_S32 HI_MPI_AI_Disable(AUDIO_DEV dev);
HI_S32 HI_MPI_AI_EnableChn(AUDIO_DEV dev, AI_CHN chn);
HI_S32 HI_MPI_AI_GetChnParam(AUDIO_DEV dev, AI_CHN chn, AI_CHN_PARAM_S* pParam);
HI_S32 HI_MPI_AI_SetChnParam(AUDIO_DEV dev, AI_CHN chn, const AI_CHN_PARAM_S* pParam);
// s32MilliSec 0: no wait; else waits for the next frame up to that long (-1 for ever).
HI_S32 HI_MPI_AI_GetFrame(AUDIO_DEV dev, AI_CHN chn, AUDIO_FRAME_S* pFrame, HI_S32 s32MilliSec);
HI_S32 HI_MPI_AI_ReleaseFrame(AUDIO_DEV dev, AI_CHN chn, const AUDIO_FRAME_S* pFrame);
HI_S32 HI_MPI_AI_EnableReSmp(AUDIO_DEV dev, AI_CHN chn, const AUDIO_RESAMPLE_ATTR_S* pAttr);
HI_S32 HI_MPI_AI_DisableReSmp(AUDIO_DEV dev, AI_CHN chn);

HI_S32 HI_MPI_AO_SetPubAttr(AUDIO_DEV dev, const AIO_ATTR_S* pAttr);
HI_S32 HI_MPI_AO_GetPubAttr(AUDIO_DEV dev, AIO_ATTR_S* pAttr);
HI_S32 HI_MPI_AO_Enable(AUDIO_DEV dev);
HI_S32 HI_MPI_AO_EnableChn(AUDIO_DEV dev, AO_CHN chn);
HI_S32 HI_MPI_AO_EnableReSmp(AUDIO_DEV dev, AO_CHN chn, const AUDIO_RESAMPLE_ATTR_S* pAttr);
HI_S32 HI_MPI_AO_DisableReSmp(AUDIO_DEV dev, AO_CHN chn);
HI_S32 HI_MPI_AO_ClearChnBuf(AUDIO_DEV dev, AO_CHN chn);

namespace plat {
// The AO channel's resample type (0 none), or -1 for an unknown channel.
HI_S32 AoResampleType(AUDIO_DEV dev, AO_CHN chn);
// Whether the AI device has been given attributes and enabled; its attributes.
bool AiDevAttr(AUDIO_DEV dev, AIO_ATTR_S* pAttr);
void AudioResetAll();
}  // namespace plat
