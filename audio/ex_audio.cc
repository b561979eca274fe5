/*
 * Polls the channels this chip owns and moves a channel's audio input between its AD source and
 * its SDI source. A check reads the signal's audio state, picks the wanted device and channel, and
 * stops if they are already in use. Otherwise it moves the preview outputs and then the encoder to
 * the new source. The new source is recorded last, so the record doubles as the sign that the
 * switch is done.
 */
#include "audio/ex_audio.h"

#include <cstdio>
#include <mutex>

#include "audio/aenc_chn.h"
#include "audio/audio_setup.h"
#include "core/data_block.h"
#include "core/shared_word.h"
#include "core/task_status.h"
#include "core/wire/dsp_init_para.h"
#include "platform/clock.h"
#include "platform/mpi_sys.h"
#include "venc/enc_ctrl.h"
#include "vin/vi_param.h"

namespace {

// The bound is tested first, so a channel number that is too large never indexes viParam.
bool OwnedHere(uint32_t chan) { return chan < kAiChanCount && viParam[chan].ownerChip == g_pDspInitPara->dspIdx; }

// Rebinds AI from `from` to `to` on `dst`; false when the unbind failed.
bool Rebind(const MPP_CHN_S& from, const MPP_CHN_S& to, const MPP_CHN_S& dst, const char* unbindText,
            const char* bindText) {
  // After a failed unbind no bind is tried. A failed bind is only printed and still returns true.
  if (HI_S32 r = HI_MPI_SYS_UnBind(&from, &dst); r != HI_SUCCESS) {
    PrintBindErr(unbindText, r, from.enModId, from.s32DevId, from.s32ChnId, dst.enModId, dst.s32DevId, dst.s32ChnId);
    return false;
  }
  if (HI_S32 r = HI_MPI_SYS_Bind(&to, &dst); r != HI_SUCCESS)
    PrintBindErr(bindText, r, to.enModId, to.s32DevId, to.s32ChnId, dst.enModId, dst.s32DevId, dst.s32ChnId);
  return true;
}

}  // namespace

int32_t GetExAudioInfo(uint32_t chan, SdiAudioInfo* pInfo) {
  if (!OwnedHere(chan)) return -1;
  if (!pInfo) {
    printf("pExAudioInfo is NULL\n");
    return -1;
  }
  if (g_pDspInitPara->boardType == 26) {
    // Four channels share one receiver: channel 5 is input 1 of receiver 1.
    Cx25930GetSdiAudioInfo(chan / 4, chan % 4, pInfo);
    return 0;
  }
  pInfo->valid = 0;
  return 0;
}

void CheckExAudioChan(uint32_t chan) {
  if (!OwnedHere(chan)) return;
  AiChanRecord& ai = AiChanParam[chan];
  if (!ai.bHaveAnalogAudio || !ai.bHaveExAudio) return;
  SdiAudioInfo info{};
  if (GetExAudioInfo(chan, &info) != 0) return;
  const bool toEx = info.valid != 0;
  const int32_t dev = toEx ? ai.aiDevEx : ai.aiDevAd, chn = toEx ? ai.aiChanEx : ai.aiChanAd;
  // The usual outcome of a poll; it leaves before any flush, lock or rebind.
  if (ai.aiDev == dev && ai.aiChan == chn) return;
  if (toEx) {
    printf("chan=%d Extend Audio valid sampleRate=%d sampleRateOrg=%d validMask=%#x\n", chan, info.sampleRate,
           info.sampleRateOrg, info.validMask);
    printf("chan=%d ai change from ad to ex aiDev %d aiChan %d\n", chan, dev, chn);
  } else {
    printf("chan=%d ai change from ex to ad aiDev %d aiChan %d\n", chan, dev, chn);
  }
  FlushAiChn(dev, chn);
  std::lock_guard<OsalMutex> g(ai.lock);
  const MPP_CHN_S from{HI_ID_AI, ai.aiDev, ai.aiChan}, to{HI_ID_AI, dev, chn};
  for (uint32_t o = 0; o < 2; ++o) {
    if (!ai.previewOn[o]) continue;
    const AoOutRecord& out = AoOutParam[o];
    for (uint32_t k = 0; k < out.aoChnCnt; ++k)
      Rebind(from, to, MPP_CHN_S{HI_ID_AO, out.aoDev, out.aoChn[k]}, "ai unbind ao", "ai bind ao");
  }
  EncCtrl& e = encCtrl[chan];
  // Taken while ai.lock is held. Code that needs both locks must take them in this order, or two
  // threads could deadlock.
  std::lock_guard<OsalMutex> a(e.audioLock);
  // Without an encoder channel there is nothing to rebind: the next one is made on the new source.
  if (e.aencChn >= kAencChnCount || !AencCreated[e.aencChn]) {
    ai.aiDev = dev;
    ai.aiChan = chn;
    return;
  }
  const MPP_CHN_S aenc{HI_ID_AENC, 0, static_cast<HI_S32>(e.aencChn)};
  if (HI_S32 r = HI_MPI_SYS_UnBind(&from, &aenc); r != HI_SUCCESS) {
    PrintBindErr("ai unbind aenc", r, from.enModId, from.s32DevId, from.s32ChnId, aenc.enModId, aenc.s32DevId,
                 aenc.s32ChnId);
    // aiDev and aiChan keep the old source here, so the next poll sees the difference again and
    // retries.
    return;
  }
  FlushAencChn(e.aencChn);
  if (HI_S32 r = HI_MPI_SYS_Bind(&to, &aenc); r != HI_SUCCESS)
    PrintBindErr("ai bind aenc", r, to.enModId, to.s32DevId, to.s32ChnId, aenc.enModId, aenc.s32DevId, aenc.s32ChnId);
  ai.aiDev = dev;
  ai.aiChan = chn;
}

void* TskCheckExAudio(void*) {
  SetThreadName("TskCheckExAudio", 0);
  while (!LoadShared(g_pDspInitPara->readyFlag)) plat::SleepUs(5000);
  StoreShared(g_TaskStatus[kTaskBlockAudio].inUse, 1);
  for (;;) {
    // Read again on each pass, so a changed channel count takes effect without restarting the
    // thread. Nothing is read until readyFlag is set.
    const uint32_t n = g_pDspInitPara->encChanCnt;
    for (uint32_t c = 0; c < n && c < kAiChanCount; ++c) CheckExAudioChan(c);
    plat::SleepUs(40000);
  }
  return nullptr;
}
