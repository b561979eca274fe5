// AENC module of the media platform stand-in: each channel delivers the PCM of its
// AI channel's tone (platform/ai_tone.h) in frames paced by the PTS clock.
#pragma once

#include "platform/mpi_types.h"

using AENC_CHN = HI_S32;

inline constexpr HI_S32 AENC_MAX_CHN_NUM = 32;
inline constexpr HI_U32 kAencPayloadLpcm = 23;

inline constexpr HI_S32 HI_ERR_AENC_INVALID_CHNID = static_cast<HI_S32>(0xA0178002);
inline constexpr HI_S32 HI_ERR_AENC_ILLEGAL_PARAM = static_cast<HI_S32>(0xA0178003);
inline constexpr HI_S32 HI_ERR_AENC_EXIST = static_cast<HI_S32>(0xA0178004);
inline constexpr HI_S32 HI_ERR_AENC_UNEXIST = static_cast<HI_S32>(0xA0178005);
inline constexpr HI_S32 HI_ERR_AENC_NULL_PTR = static_cast<HI_S32>(0xA0178006);
inline constexpr HI_S32 HI_ERR_AENC_NOT_PERM = static_cast<HI_S32>(0xA0178009);
inline constexpr HI_S32 HI_ERR_AENC_BUF_EMPTY = static_cast<HI_S32>(0xA017800E);

struct AENC_CHN_ATTR_S {
  HI_U32 enType;          // payload type; 23 PCM
  HI_U32 u32SampleRate;   // 8,000 or 16,000
  HI_U32 u32PtNumPerFrm;  // samples per frame, 80 to 2,048
  HI_S32 s32AiDev, s32AiChn;  // the AI channel whose samples are encoded
};

struct AUDIO_STREAM_S {
  HI_U8* pStream;
  HI_U32 u32PhyAddr;
  HI_U32 u32Len;        // bytes
  HI_U64 u64TimeStamp;  // microseconds
  HI_U32 u32Seq;
};

HI_S32 HI_MPI_AENC_CreateChn(AENC_CHN chn, const AENC_CHN_ATTR_S* pAttr);
HI_S32 HI_MPI_AENC_DestroyChn(AENC_CHN chn);
// s32MilliSec 0: no wait; else waits for the next frame up to that long (-1 for ever).
HI_S32 HI_MPI_AENC_GetStream(AENC_CHN chn, AUDIO_STREAM_S* pStream, HI_S32 s32MilliSec);
HI_S32 HI_MPI_AENC_ReleaseStream(AENC_CHN chn, const AUDIO_STREAM_S* pStream);

namespace plat {
void AencResetAll();
}  // namespace plat
