/*
 * Models audio input and output as two arrays of the same device record behind one lock, so AI and
 * AO calls share helpers and differ in the array and error codes they pass. The required order is
 * attributes, device enable, channel enable; a step out of order is refused. AI frames are not
 * queued: GetFrame works out from the PTS clock how many have passed since the device was enabled
 * and fills the channel's buffer with tone samples. The buffer is lent until ReleaseFrame.
 * Resample settings are stored and logged but do not alter the samples.
 */
#include "platform/mpi_audio.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ai_tone.h"
#include "platform/clock.h"
#include "platform/mpi_sys.h"
#include "platform/mpi_sys_calls.h"
#include "platform/run_env.h"

namespace {

// AO channels use this type too, but only the enabled flag and the resample settings matter there.
struct AiChn {
  bool enabled = false;
  // The depth starts at 0, and GetFrame delivers nothing until HI_MPI_AI_SetChnParam raises it.
  AI_CHN_PARAM_S param{};
  // Index of the next frame to hand out, counted from the start of the device and not from the
  // enabling of the channel.
  uint64_t nextFrame = 0;
  bool held = false;
  std::vector<int16_t> pcm;
  AUDIO_RESAMPLE_ATTR_S resample{};
};

struct AioDev {
  bool configured = false;
  bool enabled = false;
  AIO_ATTR_S attr{};
  // PTS of sample 0, shared by all channels of the device, so equal frame numbers carry equal time
  // stamps on each of them.
  uint64_t startPts = 0;
  AiChn chn[kAioMaxChn];
};

struct AudioState {
  std::mutex lock;
  AioDev ai[kAioMaxDev];
  AioDev ao[kAioMaxDev];
};

AudioState& State() {
  static AudioState s;
  return s;
}

uint64_t NowPts() {
  HI_U64 pts = 0;
  if (HI_MPI_SYS_GetCurPts(&pts) != HI_SUCCESS) pts = plat::MonotonicUs();
  return pts;
}

bool DevOk(AUDIO_DEV dev) { return dev >= 0 && dev < kAioMaxDev; }
bool ChnOk(AUDIO_DEV dev, HI_S32 chn) { return DevOk(dev) && chn >= 0 && chn < kAioMaxChn; }

void LogAudio(const char* what, AUDIO_DEV dev, const AIO_ATTR_S& a) {
  char line[160];
  std::snprintf(line, sizeof(line), "%s %d rate=%u mode=%u frames=%u samples=%u chns=%u clk=%u", what, dev,
                a.enSamplerate, a.enWorkmode, a.u32FrmNum, a.u32PtNumPerFrm, a.u32ChnCnt, a.u32ClkSel);
  plat::AppendChipLog("audio", line);
}

// These limits also protect the arithmetic in GetFrame: the shortest frame, 80 samples at 48000
// Hz, lasts 1666 us, so neither the rate nor the frame length it divides by can be 0.
bool AttrValid(const AIO_ATTR_S& a) {
  const HI_U32 r = a.enSamplerate;
  const bool rateOk = r == 8000 || r == 16000 || r == 32000 || r == 44100 || r == 48000;
  return rateOk && a.u32PtNumPerFrm >= 80 && a.u32PtNumPerFrm <= 2048 && a.u32ChnCnt >= 1 &&
         a.u32ChnCnt <= static_cast<HI_U32>(kAioMaxChn) && a.u32FrmNum >= 2 && a.u32FrmNum <= 50;
}

HI_S32 SetPubAttr(AioDev* devs, AUDIO_DEV dev, const AIO_ATTR_S* pAttr, const char* what, HI_S32 badDev,
                  HI_S32 nullPtr, HI_S32 badParam) {
  if (!DevOk(dev)) return badDev;
  if (!pAttr) return nullPtr;
  if (!AttrValid(*pAttr)) return badParam;
  std::lock_guard<std::mutex> g(State().lock);
  AioDev& d = devs[dev];
  // An enabled device keeps its attributes, because frame numbers and time stamps are derived from
  // rate and frame size since the start; a change midway would shift them all. AO follows the same
  // rule.
  if (d.enabled) return badParam;
  d.attr = *pAttr;
  d.configured = true;
  // Logged under the lock, so the log lines come in the order in which the settings took effect.
  LogAudio(what, dev, *pAttr);
  return HI_SUCCESS;
}

HI_S32 GetPubAttr(AioDev* devs, AUDIO_DEV dev, AIO_ATTR_S* pAttr, HI_S32 badDev, HI_S32 nullPtr, HI_S32 notCfg) {
  if (!DevOk(dev)) return badDev;
  if (!pAttr) return nullPtr;
  std::lock_guard<std::mutex> g(State().lock);
  if (!devs[dev].configured) return notCfg;
  *pAttr = devs[dev].attr;
  return HI_SUCCESS;
}

HI_S32 EnableDev(AioDev* devs, AUDIO_DEV dev, HI_S32 badDev, HI_S32 notCfg) {
  if (!DevOk(dev)) return badDev;
  std::lock_guard<std::mutex> g(State().lock);
  AioDev& d = devs[dev];
  if (!d.configured) return notCfg;
  // Enabling twice keeps the first start time. Moving it would leave the channels' nextFrame ahead
  // of the clock, and GetFrame would have to wait until the clock caught up.
  if (!d.enabled) d.startPts = NowPts();
  d.enabled = true;
  return HI_SUCCESS;
}

HI_S32 EnableChn(AioDev* devs, AUDIO_DEV dev, HI_S32 chn, HI_S32 badChn, HI_S32 notEnabled) {
  if (!ChnOk(dev, chn)) return badChn;
  std::lock_guard<std::mutex> g(State().lock);
  AioDev& d = devs[dev];
  // The channel count of the attributes is the real limit: with u32ChnCnt 2, channels 0 and 1 can
  // be enabled, while channel 2 is in range but reported as not enabled.
  if (!d.enabled || static_cast<HI_U32>(chn) >= d.attr.u32ChnCnt) return notEnabled;
  d.chn[chn].enabled = true;
  return HI_SUCCESS;
}

// The channel of an enabled device, or null.
AiChn* EnabledChn(AioDev* devs, AUDIO_DEV dev, HI_S32 chn) {
  // The caller must hold the lock and keep it while using the result. The range check comes first
  // because it guards the indexing that follows.
  if (!ChnOk(dev, chn) || !devs[dev].enabled || !devs[dev].chn[chn].enabled) return nullptr;
  return &devs[dev].chn[chn];
}

HI_S32 SetResample(AioDev* devs, const char* what, AUDIO_DEV dev, HI_S32 chn, const AUDIO_RESAMPLE_ATTR_S* pAttr,
                   HI_S32 badChn, HI_S32 badParam, HI_S32 notEnabled) {
  if (!ChnOk(dev, chn)) return badChn;
  // Type 0 cannot be asked for by a caller; it is the stored value for no resampling, reached by
  // passing null.
  if (pAttr && (pAttr->enReSampleType < 1 || pAttr->enReSampleType > 6)) return badParam;
  std::lock_guard<std::mutex> g(State().lock);
  AiChn* c = EnabledChn(devs, dev, chn);
  if (!c) return notEnabled;
  c->resample = pAttr ? *pAttr : AUDIO_RESAMPLE_ATTR_S{};
  char line[96];
  std::snprintf(line, sizeof(line), "%s %d/%d type=%u in=%u", what, dev, chn, c->resample.enReSampleType,
                c->resample.enInSampleRate);
  plat::AppendChipLog("audio", line);
  return HI_SUCCESS;
}

}  // namespace

HI_S32 HI_MPI_AI_SetPubAttr(AUDIO_DEV dev, const AIO_ATTR_S* pAttr) {
  // A nonzero result from MpiEnter ends the call and is returned as it is, before any argument is
  // checked. The other entry points that use it work the same way.
  if (HI_S32 r = plat::MpiEnter("HI_MPI_AI_SetPubAttr", "dev=%d rate=%u", dev, pAttr ? pAttr->enSamplerate : 0)) return r;
  return SetPubAttr(State().ai, dev, pAttr, "ai attr", HI_ERR_AI_INVALID_DEVID, HI_ERR_AI_NULL_PTR,
                    HI_ERR_AI_ILLEGAL_PARAM);
}

HI_S32 HI_MPI_AI_GetPubAttr(AUDIO_DEV dev, AIO_ATTR_S* pAttr) {
  return GetPubAttr(State().ai, dev, pAttr, HI_ERR_AI_INVALID_DEVID, HI_ERR_AI_NULL_PTR, HI_ERR_AI_NOT_CONFIG);
}

HI_S32 HI_MPI_AI_Enable(AUDIO_DEV dev) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_AI_Enable", "dev=%d", dev)) return r;
  return EnableDev(State().ai, dev, HI_ERR_AI_INVALID_DEVID, HI_ERR_AI_NOT_CONFIG);
}

HI_S32 HI_MPI_AI_Disable(AUDIO_DEV dev) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_AI_Disable", "dev=%d", dev)) return r;
  if (!DevOk(dev)) return HI_ERR_AI_INVALID_DEVID;
  std::lock_guard<std::mutex> g(State().lock);
  AioDev& d = State().ai[dev];
  d.enabled = false;
  // Replacing the channels drops their depth, position and resample settings and frees their
  // buffers, so a frame still on loan is no longer valid. The device attributes stay, and the
  // device can be enabled again without setting them.
  for (AiChn& c : d.chn) c = AiChn{};
  return HI_SUCCESS;
}

HI_S32 HI_MPI_AI_EnableChn(AUDIO_DEV dev, AI_CHN chn) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_AI_EnableChn", "dev=%d chn=%d", dev, chn)) return r;
  return EnableChn(State().ai, dev, chn, HI_ERR_AI_INVALID_CHNID, HI_ERR_AI_NOT_ENABLED);
}

HI_S32 HI_MPI_AI_GetChnParam(AUDIO_DEV dev, AI_CHN chn, AI_CHN_PARAM_S* pParam) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_AI_GetChnParam", "dev=%d chn=%d", dev, chn)) return r;
  if (!pParam) return HI_ERR_AI_NULL_PTR;
  std::lock_guard<std::mutex> g(State().lock);
  AiChn* c = EnabledChn(State().ai, dev, chn);
  // EnabledChn gives null both for a bad index and for a disabled channel; the second check tells
  // the two apart for the error code.
  if (!c) return ChnOk(dev, chn) ? HI_ERR_AI_NOT_ENABLED : HI_ERR_AI_INVALID_CHNID;
  *pParam = c->param;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_AI_SetChnParam(AUDIO_DEV dev, AI_CHN chn, const AI_CHN_PARAM_S* pParam) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_AI_SetChnParam", "dev=%d chn=%d depth=%u", dev, chn,
                                pParam ? pParam->u32UsrFrmDepth : 0))
    return r;
  if (!pParam) return HI_ERR_AI_NULL_PTR;
  if (pParam->u32UsrFrmDepth > 30) return HI_ERR_AI_ILLEGAL_PARAM;
  std::lock_guard<std::mutex> g(State().lock);
  AiChn* c = EnabledChn(State().ai, dev, chn);
  if (!c) return ChnOk(dev, chn) ? HI_ERR_AI_NOT_ENABLED : HI_ERR_AI_INVALID_CHNID;
  c->param = *pParam;
  return HI_SUCCESS;
}

// Polls once per millisecond with the lock released between rounds, so a release, a parameter
// change or a disable from another thread takes effect while this call waits.
HI_S32 HI_MPI_AI_GetFrame(AUDIO_DEV dev, AI_CHN chn, AUDIO_FRAME_S* pFrame, HI_S32 s32MilliSec) {
  if (!pFrame) return HI_ERR_AI_NULL_PTR;
  AudioState& s = State();
  for (;;) {
    {
      std::lock_guard<std::mutex> g(s.lock);
      AiChn* c = EnabledChn(s.ai, dev, chn);
      if (!c) return ChnOk(dev, chn) ? HI_ERR_AI_NOT_ENABLED : HI_ERR_AI_INVALID_CHNID;
      const AioDev& d = s.ai[dev];
      const HI_U32 n = d.attr.u32PtNumPerFrm, rate = d.attr.enSamplerate;
      const uint64_t frameUs = uint64_t{n} * 1000000 / rate;
      // The user queue holds at most its depth of frames: older ones are gone.
      const uint64_t now = NowPts(), heard = (now - d.startPts) / frameUs;
      // With depth 0 the call returns at once, even when asked to wait for ever.
      if (c->param.u32UsrFrmDepth == 0) return HI_ERR_AI_BUF_EMPTY;
      // Skips what a full queue would have lost. With depth 2, nextFrame 0 and heard 10, nextFrame
      // becomes 8, leaving frames 8 and 9. The caller sees the loss as a jump in u32Seq.
      if (heard > c->nextFrame + c->param.u32UsrFrmDepth) c->nextFrame = heard - c->param.u32UsrFrmDepth;
      // A frame still on loan makes the call wait like an empty queue, unlike AENC, which reports
      // an error. The buffer is refilled below, so it must not be in use.
      if (!c->held && heard > c->nextFrame) {
        // The sample index runs on from the device start, so skipped frames leave a gap in the
        // tone instead of delaying it.
        const uint64_t first = c->nextFrame * n;
        c->pcm.resize(n);
        for (HI_U32 i = 0; i < n; ++i) c->pcm[i] = plat::AiToneSample(first + i, rate);
        *pFrame = AUDIO_FRAME_S{1, 0, reinterpret_cast<HI_U8*>(c->pcm.data()), d.startPts + c->nextFrame * frameUs,
                                static_cast<HI_U32>(c->nextFrame), n * 2};
        ++c->nextFrame;
        c->held = true;
        return HI_SUCCESS;
      }
    }
    if (s32MilliSec == 0) return HI_ERR_AI_BUF_EMPTY;
    plat::SleepUs(1000);
    // A wait of 5 allows five sleeps before giving up; a negative value never reaches this return.
    if (s32MilliSec > 0 && --s32MilliSec == 0) return HI_ERR_AI_BUF_EMPTY;
  }
}

HI_S32 HI_MPI_AI_ReleaseFrame(AUDIO_DEV dev, AI_CHN chn, const AUDIO_FRAME_S* pFrame) {
  if (!pFrame) return HI_ERR_AI_NULL_PTR;
  std::lock_guard<std::mutex> g(State().lock);
  AiChn* c = EnabledChn(State().ai, dev, chn);
  if (!c) return ChnOk(dev, chn) ? HI_ERR_AI_NOT_ENABLED : HI_ERR_AI_INVALID_CHNID;
  // The flag alone is checked, not which frame is handed back, so a second release of the same
  // frame fails.
  if (!c->held) return HI_ERR_AI_ILLEGAL_PARAM;
  c->held = false;
  return HI_SUCCESS;
}

HI_S32 HI_MPI_AI_EnableReSmp(AUDIO_DEV dev, AI_CHN chn, const AUDIO_RESAMPLE_ATTR_S* pAttr) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_AI_EnableReSmp", "dev=%d chn=%d", dev, chn)) return r;
  // Null has to be refused here because SetResample takes it as the request to switch resampling
  // off.
  if (!pAttr) return HI_ERR_AI_NULL_PTR;
  return SetResample(State().ai, "ai resample", dev, chn, pAttr, HI_ERR_AI_INVALID_CHNID, HI_ERR_AI_ILLEGAL_PARAM,
                     HI_ERR_AI_NOT_ENABLED);
}

HI_S32 HI_MPI_AI_DisableReSmp(AUDIO_DEV dev, AI_CHN chn) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_AI_DisableReSmp", "dev=%d chn=%d", dev, chn)) return r;
  return SetResample(State().ai, "ai resample", dev, chn, nullptr, HI_ERR_AI_INVALID_CHNID, HI_ERR_AI_ILLEGAL_PARAM,
                     HI_ERR_AI_NOT_ENABLED);
}

HI_S32 HI_MPI_AO_SetPubAttr(AUDIO_DEV dev, const AIO_ATTR_S* pAttr) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_AO_SetPubAttr", "dev=%d rate=%u", dev, pAttr ? pAttr->enSamplerate : 0)) return r;
  return SetPubAttr(State().ao, dev, pAttr, "ao attr", HI_ERR_AO_INVALID_DEVID, HI_ERR_AO_NULL_PTR,
                    HI_ERR_AO_ILLEGAL_PARAM);
}

HI_S32 HI_MPI_AO_GetPubAttr(AUDIO_DEV dev, AIO_ATTR_S* pAttr) {
  return GetPubAttr(State().ao, dev, pAttr, HI_ERR_AO_INVALID_DEVID, HI_ERR_AO_NULL_PTR, HI_ERR_AO_NOT_CONFIG);
}

HI_S32 HI_MPI_AO_Enable(AUDIO_DEV dev) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_AO_Enable", "dev=%d", dev)) return r;
  return EnableDev(State().ao, dev, HI_ERR_AO_INVALID_DEVID, HI_ERR_AO_NOT_CONFIG);
}

HI_S32 HI_MPI_AO_EnableChn(AUDIO_DEV dev, AO_CHN chn) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_AO_EnableChn", "dev=%d chn=%d", dev, chn)) return r;
  return EnableChn(State().ao, dev, chn, HI_ERR_AO_INVALID_CHNID, HI_ERR_AO_NOT_ENABLED);
}

HI_S32 HI_MPI_AO_EnableReSmp(AUDIO_DEV dev, AO_CHN chn, const AUDIO_RESAMPLE_ATTR_S* pAttr) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_AO_EnableReSmp", "dev=%d chn=%d type=%u", dev, chn,
                                pAttr ? pAttr->enReSampleType : 0))
    return r;
  // Same reason as for AI: a null passed on would clear the settings instead of failing.
  if (!pAttr) return HI_ERR_AO_NULL_PTR;
  return SetResample(State().ao, "ao resample", dev, chn, pAttr, HI_ERR_AO_INVALID_CHNID, HI_ERR_AO_ILLEGAL_PARAM,
                     HI_ERR_AO_NOT_ENABLED);
}

HI_S32 HI_MPI_AO_DisableReSmp(AUDIO_DEV dev, AO_CHN chn) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_AO_DisableReSmp", "dev=%d chn=%d", dev, chn)) return r;
  return SetResample(State().ao, "ao resample", dev, chn, nullptr, HI_ERR_AO_INVALID_CHNID, HI_ERR_AO_ILLEGAL_PARAM,
                     HI_ERR_AO_NOT_ENABLED);
}

HI_S32 HI_MPI_AO_ClearChnBuf(AUDIO_DEV dev, AO_CHN chn) {
  if (HI_S32 r = plat::MpiEnter("HI_MPI_AO_ClearChnBuf", "dev=%d chn=%d", dev, chn)) return r;
  std::lock_guard<std::mutex> g(State().lock);
  // No output samples are kept in this state, so for an enabled channel the clear amounts to a log
  // line.
  if (!EnabledChn(State().ao, dev, chn)) return ChnOk(dev, chn) ? HI_ERR_AO_NOT_ENABLED : HI_ERR_AO_INVALID_CHNID;
  char line[64];
  std::snprintf(line, sizeof(line), "ao clear %d/%d", dev, chn);
  plat::AppendChipLog("audio", line);
  return HI_SUCCESS;
}

namespace plat {

HI_S32 AoResampleType(AUDIO_DEV dev, AO_CHN chn) {
  std::lock_guard<std::mutex> g(State().lock);
  AiChn* c = EnabledChn(State().ao, dev, chn);
  // A disabled channel gives -1 as well, while an enabled one without resampling gives 0.
  return c ? static_cast<HI_S32>(c->resample.enReSampleType) : -1;
}

bool AiDevAttr(AUDIO_DEV dev, AIO_ATTR_S* pAttr) {
  if (!DevOk(dev)) return false;
  std::lock_guard<std::mutex> g(State().lock);
  // Enabled implies configured, since EnableDev refuses a device without attributes. On false the
  // caller's struct is left untouched.
  if (!State().ai[dev].enabled) return false;
  *pAttr = State().ai[dev].attr;
  return true;
}

void AudioResetAll() {
  AudioState& s = State();
  std::lock_guard<std::mutex> g(s.lock);
  // Goes further than HI_MPI_AI_Disable: the attributes are lost too, so each device must be
  // configured again before it can be enabled.
  for (AioDev& d : s.ai) d = AioDev{};
  for (AioDev& d : s.ao) d = AioDev{};
}

}  // namespace plat
