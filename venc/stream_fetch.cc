// GetStream and the fetch threads.
#include "venc/stream_fetch.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "audio/audio_setup.h"
#include "core/chan_statistics.h"
#include "core/dsp_init_para.h"
#include "core/osal/osal.h"
#include "core/sys_time.h"
#include "core/shared_word.h"
#include "core/task_status.h"
#include "platform/clock.h"
#include "venc/enc_ctrl.h"
#include "audio/codec/g711.h"
#include "venc/pack_deliver.h"
#include "venc/stream_pack.h"
#include "venc/stream_relay.h"

namespace {

// 320 samples of 16 bits, 40 ms at 8 kHz; the 16 kHz limit below is the same 40 ms in 640 samples.
constexpr uint32_t kAudioBytes8k = 640;
constexpr uint32_t kAudioBytes16k = 1280;

// The zero channel's counters over the statistics window: bytes and frames of the
// main (record 64) and the sub stream (record 68).
struct ZeroStat {
  uint32_t bytes[2];
  uint32_t frames[2];
};
ZeroStat g_ZeroStat;

// Adds up both pieces of every pack, so it has to run while stStream still describes the fetched
// frame, before the release. PublishExChnStats takes the sums.
void CountZeroFrame(const EncCtrl& e) {
  uint32_t bytes = 0;
  for (uint32_t i = 0; i < e.stStream.u32PackCount; ++i) bytes += e.stStream.pstPack[i].u32Len[0] + e.stStream.pstPack[i].u32Len[1];
  ChanStatAdd(&g_ZeroStat.bytes[e.bSub ? 1 : 0], bytes);
  ChanStatAdd(&g_ZeroStat.frames[e.bSub ? 1 : 0], 1);
}

// The acquire load keeps later reads of the shared block from moving ahead of the ready flag.
void WaitReady(uint64_t pollUs) {
  while (!g_pDspInitPara || !__atomic_load_n(&g_pDspInitPara->readyFlag, __ATOMIC_ACQUIRE)) plat::SleepUs(pollUs);
}

// The whole of a frame that has more packs than one fetch takes: fetched and
// dropped, never packed in halves; the next frame is a key frame.
void DropOversizedFrame(EncCtrl& e, uint32_t packs) {
  printf("***********procChan %d u32CurPacks = %d************\n", e.mainIdx, packs);
  const VENC_CHN c = static_cast<VENC_CHN>(e.VeChn);
  // The bound ends the loop even if no pack ever reports a frame end, since the caller holds the
  // record's lock meanwhile.
  for (uint32_t guard = 0; guard < 64; ++guard) {
    e.stStream.pstPack = e.stPacks;
    // Set again on each pass: the count goes in as the room in stPacks and is read back as the
    // number of packs fetched.
    e.stStream.u32PackCount = kEncPackMax;
    if (HI_MPI_VENC_GetStream(c, &e.stStream, 0) != HI_SUCCESS) break;
    // Read before the release, while the packs are still ours; the count is tested first so that 0
    // does not index before the array.
    const bool end = e.stStream.u32PackCount && e.stPacks[e.stStream.u32PackCount - 1].bFrameEnd;
    HI_MPI_VENC_ReleaseStream(c, &e.stStream);
    if (end) break;
  }
  // Frames predicted from the dropped one would not decode, so the encoder is asked to start
  // afresh.
  HI_MPI_VENC_RequestIDR(c);
}

// One video frame of record `rec` under its lock; true when one was handled.
bool FetchVideo(uint32_t rec, const char* getErr) {
  EncCtrl& e = encCtrl[rec];
  const VENC_CHN c = static_cast<VENC_CHN>(e.VeChn);
  VENC_CHN_STAT_S st{};
  // Polls without waiting: no finished packs means false, and the caller goes on to other work or
  // sleeps.
  if (HI_MPI_VENC_Query(c, &st) != HI_SUCCESS || st.u32CurPacks == 0) return false;
  if (st.u32CurPacks > kEncPackMax) {
    DropOversizedFrame(e, st.u32CurPacks);
    // A dropped frame counts as handled, so the thread polls again at once instead of sleeping.
    return true;
  }
  // The sub record shares the main record's packs; the fetch thread packs each
  // frame before it fetches the next.
  e.stStream.pstPack = encCtrl[e.mainIdx < kEncRecordCount ? e.mainIdx : rec].stPacks;
  e.stStream.u32PackCount = st.u32CurPacks;
  if (HI_S32 r = HI_MPI_VENC_GetStream(c, &e.stStream, 0); r != HI_SUCCESS) {
    // getErr is the caller's printf format and must take exactly one integer, the result code.
    printf(getErr, r);
    return false;
  }
  ++e.frameCount;
  // A local sub stream's packs are counted in the status of its main channel, whose table row is
  // mainIdx, not rec.
  if (e.bSub && e.chanMode == ENC_MODE_LOCAL && e.mainIdx < 32) {
    uint32_t* w = g_pDspInitPara->chanStatus[e.mainIdx].word;
    __atomic_fetch_add(&w[18], e.stStream.u32PackCount, __ATOMIC_RELAXED);
  }
  if (e.chanMode == ENC_MODE_ZERO) CountZeroFrame(e);
  // A channel that another chip relays goes there raw from its capturing chip.
  if (e.bRelay && !IsDspIdx0())
    SendEncPacksToRelay(static_cast<int32_t>(rec), &e.stStream, 1);
  else
    StreamPack(static_cast<int32_t>(rec), &e.stStream, 1);
  // Released only after packing or relaying, because the packs point at the encoder's own data. A
  // failed release is printed, yet the frame still counts as handled.
  if (HI_S32 r = HI_MPI_VENC_ReleaseStream(c, &e.stStream); r != HI_SUCCESS)
    printf("func %s line %d procChan %d HI_MPI_VENC_ReleaseStream VeChn %d err with %#x\n", __func__, __LINE__, rec, c, r);
  // Cleared after the packing call, so the flag still stands while this frame is packed.
  e.bAudioJustOn = 0;
  return true;
}

// A relayed channel's audio goes to the relaying chip while a receiving stream of it
// carries audio.
bool RelaysAudio(uint32_t mainRec, uint32_t subRec) {
  // Both conditions must hold for the same stream: one that receives but is video only does not
  // make the audio worth sending.
  const auto carries = [](uint32_t r) {
    return encCtrl[r].bRecvPic == 1 && LoadShared(g_EncParam[r].streamType) == kStreamVideoAudio;
  };
  return carries(mainRec) || carries(subRec);
}

}  // namespace

namespace {
// The rate the channel's AI channel records at (8 kHz before the audio set-up ran).
uint32_t AiRateOf(uint32_t chan) {
  const uint32_t r = chan < kAiChanCount ? AiChanParam[chan].sampleRate : 0;
  return r ? r : 8000;
}
}  // namespace

// Converts one PCM frame into the record's audioOut and returns the G.711 bytes written, 0 when
// there is no record or no PCM. 8 kHz gives a byte per sample, 640 bytes in and 320 out; 16 kHz
// gives a byte per two samples, 1280 in and 320 out.
uint32_t EncodeStreamAudio(uint32_t rec, const uint8_t* pcm, uint32_t len, uint32_t sampleRate) {
  EncCtrl* e = EncRecord(rec);
  if (!e || !pcm) return 0;
  // At most 320 bytes of 8 kHz G.711 whatever the frame's length says.
  int16_t samples[kAudioBytes16k / 2];
  const bool k16 = sampleRate == 16000;
  // The cap keeps the copy inside samples, whose size is that of the longer 16 kHz frame.
  const uint32_t take = len < (k16 ? kAudioBytes16k : kAudioBytes8k) ? len : (k16 ? kAudioBytes16k : kAudioBytes8k);
  // An odd last byte is half a sample and is left out: 639 bytes copy 638 and encode 319 samples.
  std::memcpy(samples, pcm, take & ~1u);
  if (k16) {
    G711_Encode16k(e->g711Law, take / 2, samples, e->audioOut);
    return take / 4;
  }
  G711_Encode(e->g711Law, take / 2, samples, e->audioOut);
  return take / 2;
}

// Takes at most one audio frame, one main and one sub video frame per call, without waiting for
// any. Returns 1 when something was handled, which the fetch threads use to decide whether to
// sleep. The main record's lock is released before the sub record's is taken, so the two are not
// held together here.
int32_t GetStream(uint32_t rec) {
  if (rec >= kEncRecordCount) return 0;
  EncCtrl& main = encCtrl[rec];
  // A sub index out of range falls back to rec itself, and the subRec != rec test below then skips
  // the sub stream.
  const uint32_t subRec = main.subIdx < kEncRecordCount ? main.subIdx : rec;
  int32_t handled = 0;
  {
    std::lock_guard<OsalMutex> g(main.encLock);
    if (main.bAencCreated) {
      AUDIO_STREAM_S a{};
      if (HI_MPI_AENC_GetStream(static_cast<AENC_CHN>(main.aencChn), &a, 0) == HI_SUCCESS) {
        handled = 1;
        if (main.chanMode == ENC_MODE_LOCAL && rec < 32)
          __atomic_fetch_add(&g_pDspInitPara->chanStatus[rec].word[19], 1u, __ATOMIC_RELAXED);
        // The audio is dressed as a frame of a single pack, so it goes through the same packing
        // and relay calls as video, with 0 as their last argument.
        VENC_PACK_S pack{};
        pack.u64PTS = a.u64TimeStamp;
        pack.bFrameEnd = 1;
        VENC_STREAM_S frame{&pack, 1, a.u32Seq, 0};
        if (!main.bRelay || IsDspIdx0()) {
          const uint32_t n = EncodeStreamAudio(rec, a.pStream, a.u32Len, AiRateOf(main.mainIdx));
          pack.pu8Addr[0] = main.audioOut;
          pack.u32Len[0] = n;
          // Nothing is packed when the conversion gave no bytes, but the audio frame is still
          // released below.
          if (n) StreamPack(static_cast<int32_t>(rec), &frame, 0);
        } else if (RelaysAudio(rec, subRec)) {
          // The relaying chip converts the raw PCM itself.
          pack.pu8Addr[0] = a.pStream;
          pack.u32Len[0] = a.u32Len;
          SendEncPacksToRelay(static_cast<int32_t>(rec), &frame, 0);
        }
        if (HI_S32 r = HI_MPI_AENC_ReleaseStream(static_cast<AENC_CHN>(main.aencChn), &a); r != HI_SUCCESS) {
          printf("chan %d HI_MPI_AENC_ReleaseStream failed %x u32PhyAddr=%#x pStream=%#x u32Len=%d\n", rec, r,
                 a.u32PhyAddr, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(a.pStream)), a.u32Len);
          // Leaves before the video, so both streams' pictures wait for the next call.
          return 1;
        }
      }
    }
    if (main.bRecvPic == 1 && main.bEncoderMade && FetchVideo(rec, "2 HI_MPI_VENC_GetStream err 0x%x\n")) handled = 1;
  }
  EncCtrl& sub = encCtrl[subRec];
  if (subRec != rec && sub.bRecvPic == 1 && sub.bEncoderMade) {
    std::lock_guard<OsalMutex> g(sub.encLock);
    if (FetchVideo(subRec, "1 HI_MPI_VENC_GetStream err 0x%x\n")) {
      handled = 1;
      if (sub.chanMode == ENC_MODE_LOCAL && rec < 32) ChanStatAdd(&g_EncChanStat[rec].word[kEncStatLast], 1);
    }
  }
  return handled;
}

void* tskAllChnStream(void*) {
  WaitReady(5000);
  SetThreadName("dspAllChnStream", 0);
  uint32_t* status = g_TaskStatus[kTaskBlockAllChnStream].pos;
  StoreShared(g_TaskStatus[kTaskBlockAllChnStream].inUse, 1);
  for (;;) {
    int32_t any = 0;
    const DspInitPara* d = g_pDspInitPara;
    // The host's channel count is capped at the local table size; without the parameter block it
    // is 0 and the pass counts as idle.
    const uint32_t cnt = !d ? 0 : d->encChanCnt < kLocalChanCount ? d->encChanCnt : kLocalChanCount;
    for (uint32_t n = 0; n < cnt; ++n) {
      const EncCtrl& e = encCtrl[n];
      if (!e.bValid || !EncOwnedHere(e)) continue;
      // Sub streams get no turn of their own: GetStream(n) serves the main and sub stream and the
      // audio, so one active source is enough to call it.
      if (e.bRecvPic || encCtrl[e.subIdx].bRecvPic || e.bAencCreated) any |= GetStream(n);
    }
    // status[0] counts passes and status[1] the idle ones, so their difference is the passes that
    // found work.
    BumpShared(status[0]);
    if (!any) {
      BumpShared(status[1]);
      plat::SleepUs(50);
    }
  }
  return nullptr;
}

void* tskProcEncStream(void* arg) {
  // The argument is the channel number itself stored in the pointer, not an address.
  const uint32_t n = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(arg));
  WaitReady(5000);
  if (n >= kLocalChanCount || !EncOwnedHere(encCtrl[n])) return nullptr;
  SetThreadName("dspProcEncStream", 0);
  for (;;) {
    const EncCtrl& e = encCtrl[n];
    if (e.bRecvPic || encCtrl[e.subIdx].bRecvPic) {
      // 50 us between polls while a stream is receiving, 10 ms when neither is.
      if (!GetStream(n)) plat::SleepUs(50);
    } else {
      plat::SleepUs(10000);
    }
  }
  return nullptr;
}

void PublishExChnStats(uint32_t rec) {
  const EncCtrl* e = EncRecord(rec);
  // Only the chip that owns the record publishes, so another chip does not overwrite these words.
  if (!e || !EncOwnedHere(*e) || !g_pDspInitPara) return;
  uint32_t* w = g_pDspInitPara->extraChanStatus[0].word;
  // A fixed 4-second window: x 8 bits / 4 s for bytes, / 4 for frames.
  StoreShared(w[20], ChanStatTake(&g_ZeroStat.bytes[0]) * 2);
  // 1,000,000 bytes in the window give 2,000,000 bits per second; below, 100 frames give 25.
  StoreShared(w[21], ChanStatTake(&g_ZeroStat.bytes[1]) * 2);
  StoreShared(w[23], ChanStatTake(&g_ZeroStat.frames[0]) / 4);
  StoreShared(w[24], ChanStatTake(&g_ZeroStat.frames[1]) / 4);
  const uint32_t fps = e->vs == 1 ? 30 : 25;
  w[25] = w[26] = w[27] = w[34] = fps;
  StoreShared(w[39], encCtrl[kZeroChanRecord].encWidth);
  StoreShared(w[40], encCtrl[kZeroChanRecord].encHeight);
  StoreShared(w[41], encCtrl[kZeroSubRecord].encWidth);
  StoreShared(w[42], encCtrl[kZeroSubRecord].encHeight);
}

// The record in arg only decides whether the thread runs; the loop then serves the zero channel's
// main record, and its sub stream through GetStream.
void* tskExChnStream(void* arg) {
  const uint32_t rec = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(arg));
  WaitReady(5000);
  if (rec >= kEncRecordCount || encCtrl[rec].chanMode == ENC_MODE_LOCAL) return nullptr;
  SetThreadName("dspExChnStream", 0);
  uint32_t mark = 0;
  for (;;) {
    SysTime t{};
    GetSysTime(&t);
    // The + 60 and % 60 carry the difference across the minute: from mark 58 to second 2 is 4, a
    // tick, while second 1 gives 3 and waits.
    const bool tick = (t.second + 60 - mark) % 60 > 3;
    // The mark moves on each tick, also while neither stream receives and nothing is published.
    if (tick) mark = t.second;
    if (encCtrl[kZeroChanRecord].bRecvPic || encCtrl[kZeroSubRecord].bRecvPic) {
      if (tick) PublishExChnStats(kZeroChanRecord);
      if (!GetStream(kZeroChanRecord)) plat::SleepUs(10000);
    } else {
      plat::SleepUs(10000);
    }
  }
  return nullptr;
}
