/*
 * Hands out frames of computed tone samples at the pace of the PTS clock. No thread is involved: a
 * frame is made inside the GetStream call that finds it due. A channel created with rate and frame
 * size 0 yields nothing until it is bound to an enabled AI device, whose values it then adopts.
 * GetStream lends the channel's own sample buffer, so each frame must go back through
 * ReleaseStream before the next can be fetched.
 */
#include "platform/mpi_aenc.h"

#include <memory>
#include <mutex>
#include <vector>

#include "platform/ai_tone.h"
#include "platform/clock.h"
#include "platform/mpi_audio.h"
#include "platform/mpi_sys.h"
#include "platform/mpi_sys_calls.h"

namespace {

struct AencChn {
  AENC_CHN_ATTR_S attr{};
  uint64_t startPts = 0;  // PTS of sample 0
  uint64_t nextFrame = 0;  // frames delivered
  bool held = false;
  // Holds one frame; the stream pointer given to the caller points in here, so it dies with the
  // channel.
  std::vector<int16_t> pcm;
};

struct AencState {
  std::mutex lock;
  std::unique_ptr<AencChn> chns[AENC_MAX_CHN_NUM];
};

AencState& State() {
  static AencState s;
  return s;
}

uint64_t NowPts() {
  HI_U64 pts = 0;
  if (HI_MPI_SYS_GetCurPts(&pts) != HI_SUCCESS) pts = plat::MonotonicUs();
  return pts;
}

// Takes rate and frame size from the bound AI device; false while nothing usable is bound.
bool ResolveFromBind(AENC_CHN chn, AencChn& c) {
  // A nonzero rate means the format is settled: later changes to the AI device or the binding no
  // longer reach this channel.
  if (c.attr.u32SampleRate) return true;
  MPP_CHN_S dest{HI_ID_AENC, 0, chn}, src{};
  AIO_ATTR_S ai{};
  // GetStream holds the AENC lock here and AiDevAttr takes the audio lock inside it, so audio code
  // must not call into AENC while holding its own lock.
  if (!plat::SysFindSource(dest, &src) || src.enModId != HI_ID_AI || !plat::AiDevAttr(src.s32DevId, &ai)) return false;
  c.attr.u32SampleRate = ai.enSamplerate;
  c.attr.u32PtNumPerFrm = ai.u32PtNumPerFrm;
  c.attr.s32AiDev = src.s32DevId;
  c.attr.s32AiChn = src.s32ChnId;
  c.pcm.resize(ai.u32PtNumPerFrm);
  // The timeline restarts at this moment, otherwise all the frames since creation would be due at
  // once.
  c.startPts = NowPts();
  return true;
}

// 320 samples at 8000 Hz give 40000 us. The division rounds down: 1024 samples at 44100 Hz,
// possible through a binding, give 23219. The rate must already be settled, as 0 would divide by
// zero.
uint64_t FrameUs(const AencChn& c) { return uint64_t{c.attr.u32PtNumPerFrm} * 1000000 / c.attr.u32SampleRate; }

}  // namespace

HI_S32 HI_MPI_AENC_CreateChn(AENC_CHN chn, const AENC_CHN_ATTR_S* pAttr) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_AENC_CreateChn", "chn=%d rate=%u", chn, pAttr ? pAttr->u32SampleRate : 0)) return r;
  if (chn < 0 || chn >= AENC_MAX_CHN_NUM) return HI_ERR_AENC_INVALID_CHNID;
  if (!pAttr) return HI_ERR_AENC_NULL_PTR;
  // Rate and frame size 0: the channel takes them from the AI channel bound to it.
  const bool fromBind = pAttr->u32SampleRate == 0 && pAttr->u32PtNumPerFrm == 0;
  // Either both values are 0 or both must be valid; a rate of 0 with 320 samples is refused.
  if (!fromBind && ((pAttr->u32SampleRate != 8000 && pAttr->u32SampleRate != 16000) || pAttr->u32PtNumPerFrm < 80 ||
                    pAttr->u32PtNumPerFrm > 2048))
    return HI_ERR_AENC_ILLEGAL_PARAM;
  AencState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  if (s.chns[chn]) return HI_ERR_AENC_EXIST;
  auto c = std::make_unique<AencChn>();
  c->attr = *pAttr;
  c->startPts = NowPts();
  c->pcm.resize(pAttr->u32PtNumPerFrm);
  s.chns[chn] = std::move(c);
  return HI_SUCCESS;
}

HI_S32 HI_MPI_AENC_DestroyChn(AENC_CHN chn) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_AENC_DestroyChn", "chn=%d", chn)) return r;
  if (chn < 0 || chn >= AENC_MAX_CHN_NUM) return HI_ERR_AENC_INVALID_CHNID;
  AencState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  if (!s.chns[chn]) return HI_ERR_AENC_UNEXIST;
  s.chns[chn].reset();
  return HI_SUCCESS;
}

HI_S32 HI_MPI_AENC_GetStream(AENC_CHN chn, AUDIO_STREAM_S* pStream, HI_S32 s32MilliSec) {
  if (chn < 0 || chn >= AENC_MAX_CHN_NUM) return HI_ERR_AENC_INVALID_CHNID;
  if (!pStream) return HI_ERR_AENC_NULL_PTR;
  AencState& s = State();
  for (;;) {
    {
      // The lock is dropped for each sleep so that other calls can proceed, and the channel is
      // looked up afresh each round because it may have been destroyed meanwhile.
      std::lock_guard<std::mutex> g(s.lock);
      AencChn* c = s.chns[chn].get();
      if (!c) return HI_ERR_AENC_UNEXIST;
      if (c->held) return HI_ERR_AENC_NOT_PERM;
      // Frame k is complete once its last sample has been heard.
      const bool bound = ResolveFromBind(chn, *c);
      // With a start of 1000000 and 40000 us frames, frame 0 is stamped 1000000 and due at
      // 1040000, and frame 1 is due at 1080000.
      const uint64_t due = bound ? c->startPts + (c->nextFrame + 1) * FrameUs(*c) : 0;
      if (bound && NowPts() >= due) {
        const uint64_t first = c->nextFrame * c->attr.u32PtNumPerFrm;
        for (uint32_t i = 0; i < c->attr.u32PtNumPerFrm; ++i) c->pcm[i] = plat::AiToneSample(first + i, c->attr.u32SampleRate);
        pStream->pStream = reinterpret_cast<HI_U8*>(c->pcm.data());
        pStream->u32PhyAddr = 0;
        pStream->u32Len = c->attr.u32PtNumPerFrm * 2;
        pStream->u64TimeStamp = c->startPts + c->nextFrame * FrameUs(*c);
        pStream->u32Seq = static_cast<HI_U32>(c->nextFrame);
        ++c->nextFrame;
        c->held = true;
        return HI_SUCCESS;
      }
    }
    if (s32MilliSec == 0) return HI_ERR_AENC_BUF_EMPTY;
    plat::SleepUs(1000);
    // Each round uses up one count per 1 ms sleep; a negative value is never counted down and so
    // waits without limit.
    if (s32MilliSec > 0 && --s32MilliSec == 0) return HI_ERR_AENC_BUF_EMPTY;
  }
}

HI_S32 HI_MPI_AENC_ReleaseStream(AENC_CHN chn, const AUDIO_STREAM_S* pStream) {
  if (chn < 0 || chn >= AENC_MAX_CHN_NUM) return HI_ERR_AENC_INVALID_CHNID;
  if (!pStream) return HI_ERR_AENC_NULL_PTR;
  AencState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  AencChn* c = s.chns[chn].get();
  if (!c) return HI_ERR_AENC_UNEXIST;
  // Only the channel's flag decides; the contents of pStream are not compared with the frame lent
  // out.
  if (!c->held) return HI_ERR_AENC_NOT_PERM;
  c->held = false;
  return HI_SUCCESS;
}

namespace plat {
void AencResetAll() {
  AencState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  for (auto& c : s.chns) c.reset();
}
}  // namespace plat
