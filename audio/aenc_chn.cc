/*
 * Brings up AI devices and AENC channels through the platform calls. ConfigAiDev runs first,
 * because CreateAencChn binds an AENC channel to an AI channel as its source. AencCreated is the
 * state shared by create and destroy: a slot is set only while its channel exists and is bound, so
 * repeating either call does nothing. The flush routines poll with a zero timeout until nothing is
 * left.
 */
#include "audio/aenc_chn.h"

#include <cstdio>

#include "audio/audio_setup.h"
#include "platform/mpi_aenc.h"
#include "platform/mpi_sys.h"

int32_t ConfigAiDev(int32_t aiDev, const AIO_ATTR_S* pAttr) {
  if (HI_S32 r = HI_MPI_AI_SetPubAttr(aiDev, pAttr); r != HI_SUCCESS) {
    printf("set ai %d attr err:0x%x\n", aiDev, r);
    return -1;
  }
  if (HI_S32 r = HI_MPI_AI_Enable(aiDev); r != HI_SUCCESS) {
    printf("enable ai dev %d err:0x%x\n", aiDev, r);
    return -1;
  }
  for (AI_CHN c = 0; c < static_cast<AI_CHN>(pAttr->u32ChnCnt); ++c) {
    if (HI_S32 r = HI_MPI_AI_EnableChn(aiDev, c); r != HI_SUCCESS) {
      printf("enable ai chn %d err:0x%x\n", c, r);
      return -1;
    }
    AI_CHN_PARAM_S param{};
    if (HI_S32 r = HI_MPI_AI_GetChnParam(aiDev, c, &param); r != HI_SUCCESS) {
      printf("%s: line=%d Get ai AiDev=%d chn:%d param failed:0x%x\n", "ConfigAiDev", __LINE__, aiDev, c, r);
      return -1;
    }
    // The parameters are read first and only the depth is changed, so the other fields keep their
    // present values. FlushAiChn takes frames through HI_MPI_AI_GetFrame, which draws on this user
    // depth.
    param.u32UsrFrmDepth = 3;
    if (HI_S32 r = HI_MPI_AI_SetChnParam(aiDev, c, &param); r != HI_SUCCESS) {
      printf("%s: set ai chn:%d param failed:0x%x\n", "ConfigAiDev", c, r);
      return -1;
    }
  }
  return 0;
}

int32_t CreateAencChn(int32_t aiDev, int32_t aiChan, uint32_t aencChn, uint32_t payloadType) {
  // An index of 32 or more and a channel that already exists both give 0 without a platform call.
  if (aencChn >= kAencChnCount || AencCreated[aencChn]) return 0;
  const AENC_CHN chn = static_cast<AENC_CHN>(aencChn);
  // No codec attributes: the channel passes the PCM of its bound AI channel.
  const AENC_CHN_ATTR_S attr{payloadType, 0, 0, 0, 0};
  if (HI_S32 r = HI_MPI_AENC_CreateChn(chn, &attr); r != HI_SUCCESS) {
    printf("create aenc chn %d err:0x%x\n", chn, r);
    return r;
  }
  const MPP_CHN_S src{HI_ID_AI, aiDev, aiChan}, dst{HI_ID_AENC, 0, chn};
  if (HI_S32 r = HI_MPI_SYS_Bind(&src, &dst); r != HI_SUCCESS) {
    printf("Ai Bind To Aenc err %x, AiDev=%d, AiChan=%d, AencChn = %d\n", r, aiDev, aiChan, chn);
    // An unbound channel left behind would make every later attempt fail as existing.
    HI_MPI_AENC_DestroyChn(chn);
    return -1;
  }
  // Set only after the bind has worked, so a failed attempt can be repeated.
  AencCreated[aencChn] = 1;
  return 0;
}

void DestroyAencChn(uint32_t aencChn) {
  if (aencChn >= kAencChnCount || !AencCreated[aencChn]) return;
  if (HI_S32 r = HI_MPI_AENC_DestroyChn(static_cast<AENC_CHN>(aencChn)); r != HI_SUCCESS) {
    printf("destroy aenc chn %u err:0x%x\n", aencChn, r);
    return;
  }
  // Reached only when the destroy succeeded. After a failure the slot stays set, so the destroy
  // can be tried again.
  AencCreated[aencChn] = 0;
}

void FlushAiChn(int32_t aiDev, int32_t aiChan) {
  AUDIO_FRAME_S f{};
  while (HI_MPI_AI_GetFrame(aiDev, aiChan, &f, 0) == HI_SUCCESS) HI_MPI_AI_ReleaseFrame(aiDev, aiChan, &f);
}

// Each stream taken is released before the next is asked for, which returns its buffer to the
// channel.
void FlushAencChn(uint32_t aencChn) {
  AUDIO_STREAM_S s{};
  const AENC_CHN chn = static_cast<AENC_CHN>(aencChn);
  while (HI_MPI_AENC_GetStream(chn, &s, 0) == HI_SUCCESS) HI_MPI_AENC_ReleaseStream(chn, &s);
}
