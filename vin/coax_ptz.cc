// Every send-wait-read exchange with a camera runs under its channel's viCoaxLock,
// taken alone; the keepalive template has a lock of its own, taken alone too. A
// channel's signal, HD mode and coax ability are written by other threads and read
// here through LoadShared.
#include "vin/coax_ptz.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/cascade_master.h"
#include "core/data_block.h"
#include "core/dsp_init_para.h"
#include "core/host_cmd.h"
#include "core/pciv_msg.h"
#include "core/start_trace.h"
#include "platform/clock.h"
#include "platform/dev.h"
#include "vin/vi_chip_dev.h"
#include "vin/vi_helpers.h"
#include "vin/vi_param.h"
#include "vin/vi_status.h"
#include "vin/vin_cmds.h"
#include "vin/vin_start.h"

// Exchanges PTZ frames with cameras over the video cable: a frame goes out through the decoder
// chip's driver, and 40 ms later the answer can be read back and its sum checked. HostSetPtzByCoax
// sends the host's frames, while two endless threads send a template to channels not yet marked
// capable and learn which of two frequencies is answered. Replies to host frames, and those the
// two readers collect, pass ForwardValidReply and then SendCoaxReply. The coax words of viParam
// carry the frequency from the threads to the host path, so they are used under the channel's
// lock.
uint8_t CoaxKeepaliveTemplate[8] = {0xB5, 0x00, 0x74, 0xF0, 0xFF, 0xFF, 0xFF, 0x16};
std::atomic<uint32_t> bCoaxThreadRun{1};

namespace {

constexpr uint32_t kPollRounds = 50;
// Command 236 replaces the template while the keepalive thread copies it.
std::mutex g_TemplateLock;
uint32_t g_PollCnt[kViParamCnt];
uint32_t g_SuccCnt[kViParamCnt];
uint32_t g_FailCnt[kViParamCnt];
// Progress towards a channel's next bump: PtzBumpPhase adds to it on its visits and sends once it
// reaches 20.
uint32_t g_BumpWait[kViParamCnt];

const DspInitPara* Dip() { return g_pDspInitPara; }
bool Debug() { return Dip()->reserved[reserved_word::kDebugPrints] == 1; }
void SleepMs(uint32_t ms) { plat::SleepUs(ms * 1000ull); }
// Capped at kViParamCnt so that loops up to it stay inside the per-channel arrays.
uint32_t ChanCnt() { return Dip()->encChanCnt < kViParamCnt ? Dip()->encChanCnt : kViParamCnt; }
bool IsOwnOpen(uint32_t c) { return c < ChanCnt() && viParam[c].ownerChip == Dip()->dspIdx && viParam[c].bClosed != 1; }
// Gives -1 when no HD chip device is open, so callers handle a missing device like a refused
// request.
int HdIoctl(uint32_t req, void* arg) { return g_AdChip.hdFd > 0 ? DevIoctl(g_AdChip.hdFd, req, arg) : -1; }

// coaxWords of viParam: failure count, confirmed frequency, frequency flag.
uint32_t& FailCnt(uint32_t c) { return viParam[c].coaxWords[0]; }
// The frequency of the last exchange that got a valid reply; Freq is the one being tried, and the
// two differ while a new one is on trial.
uint32_t& FreqCfm(uint32_t c) { return viParam[c].coaxWords[1]; }
uint32_t& Freq(uint32_t c) { return viParam[c].coaxWords[2]; }

// The confirmed frequency, read under the channel's lock that the exchange writes it under.
uint32_t ConfirmedFreq(uint32_t c) {
  std::lock_guard<OsalMutex> g(viCoaxLock[c]);
  return FreqCfm(c);
}

// Leaves everything but the chip address zero, so a caller must set bRead, freq, the bytes and the
// sum where it needs them.
CoaxReq ReqFor(uint32_t chan) {
  CoaxReq r{};
  r.chip = static_cast<uint8_t>(viParam[chan].hdAdChip);
  r.chn = static_cast<uint8_t>(viParam[chan].hdAdChn);
  return r;
}

bool ValidReply(const CoaxReq& r) { return r.cmd[0] == 0xB5 && r.sum == CoaxSum(r.cmd); }

// Sends a camera's reply upward when it is valid. A reply that starts like one but
// whose sum does not match was damaged on the cable: it is dropped with a line.
void ForwardValidReply(uint32_t chan, const CoaxReq& r) {
  if (ValidReply(r)) {
    SendCoaxReply(chan, r);
    return;
  }
  // Bytes that do not start with 0xB5, such as all zeros, are no reply at all and are ignored
  // without a line.
  if (r.cmd[0] == 0xB5)
    printf("chan = %d coax reply dropped, sum %#x of bytes %x,%x,%x,%x,%x,%x,%x should be %#x\n", chan, r.sum,
           r.cmd[0], r.cmd[1], r.cmd[2], r.cmd[3], r.cmd[4], r.cmd[5], r.cmd[6], CoaxSum(r.cmd));
}

// Sends to chip 0. The length is not checked here, so len must fit the message body; the callers
// in this file pass at most nine bytes.
int32_t SendUp(uint32_t type, const void* body, uint32_t len) {
  PcivMsg msg{};
  msg.head = {0, type, len, 0};
  std::memcpy(msg.body, body, len);
  return PCIV_SendMsg(0, PCIV_MSGPORT_REPORT, &msg);
}

// The chip with dspIdx 0 keeps the abilities as one bit per channel in its own parameter block;
// any other chip reports the change by message.
void SendAbility(uint32_t chan, uint32_t capable) {
  if (Dip()->dspIdx == 0) {
    // The detection and frequency-sync threads both set bits of the mask.
    uint32_t& mask = g_pDspInitPara->reserved[reserved_word::kCoaxMask];
    if (capable) __atomic_fetch_or(&mask, 1u << chan, __ATOMIC_RELAXED);
    else __atomic_fetch_and(&mask, ~(1u << chan), __ATOMIC_RELAXED);
    return;
  }
  CoaxPtzAbility a{static_cast<uint8_t>(chan), static_cast<uint8_t>(capable ? 1 : 0)};
  if (SendUp(PCIV_MSG_COAX_ABILITY, &a, sizeof(a)) != 0) printf("send PTZ data to master chip err");
}

// The keepalive and frequency-sync exchange; `failPeriod` is coaxPeriod after a
// failure. Sets *pValid.
int32_t Exchange(uint32_t chan, const char* func, uint32_t failPeriod, bool* pValid) {
  *pValid = false;
  const ViParam& p = viParam[chan];
  // A channel that cannot take a frame returns 0 with *pValid false, the same result as a camera
  // that did not answer. A caller that must tell them apart checks first, as sendPtzFrqSyn does.
  if (!IsOwnOpen(chan) || LoadShared(p.bHdMode) != 1 || LoadShared(p.bLossSig)) return 0;
  CoaxReq r = ReqFor(chan);
  {
    std::lock_guard<std::mutex> t(g_TemplateLock);
    std::memcpy(r.cmd, CoaxKeepaliveTemplate, 7);
  }
  // The sum is computed anew because only seven template bytes were copied; a replaced template
  // therefore goes out with a matching sum whatever its eighth byte holds.
  r.sum = CoaxSum(r.cmd);
  // The bump and frequency-sync threads both run this exchange; the channel's coax
  // words and counters change under its lock.
  std::lock_guard<OsalMutex> g(viCoaxLock[chan]);
  // A failure sets the period to failPeriod, which makes this limit small: with failPeriod 1 it is
  // 2, so two failures in a row make the third exchange switch frequency; with 2 it takes four. A
  // period of 0 gives limit 0 and switches at once.
  uint32_t limit = coaxPeriod[chan] <= 10 ? 2 * coaxPeriod[chan] : 20;
  if (FailCnt(chan) >= limit) {
    FailCnt(chan) = 0;
    Freq(chan) ^= 1;
    if (Debug()) printf("chan = %d,ptz change freq to %d\n", chan, Freq(chan));
  }
  r.freq = static_cast<uint8_t>(Freq(chan));
  // A refused send returns here before any failure is counted, so a driver error does not push the
  // channel to the other frequency.
  if (int ret = HdIoctl(AD_SET_PTZ_BY_COAX, &r)) {
    printf("Func: %s, failed\n", func);
    return ret;
  }
  SleepMs(40);
  r.bRead = 1;
  // A failed read and an invalid reply both count as a failed exchange, yet the function still
  // returns 0; only *pValid tells the caller.
  const bool readOk = HdIoctl(AD_GET_PTZ_REPLY, &r) == 0;
  if (readOk && ValidReply(r)) {
    ++g_SuccCnt[chan];
    if (Debug())
      printf("@@@chan = %d ,SuccessCnt  =%d,faileCnt  = %d,freq  =%d,Period = %d\n", chan, g_SuccCnt[chan],
             g_FailCnt[chan], Freq(chan), coaxPeriod[chan].load());
    // Each success lengthens the period, and PtzBumpPhase visits a channel with a period above 2
    // less eagerly.
    ++coaxPeriod[chan];
    FreqCfm(chan) = Freq(chan);
    FailCnt(chan) = 0;
    *pValid = true;
  } else {
    ++g_FailCnt[chan];
    if (Debug())
      printf(readOk ? "1 chan = %d 2802 err FailedCnt = %d,freq  =%d\n" : "2 chan = %d 2802 err FailedCnt = %d,freq  =%d\n",
             chan, g_FailCnt[chan], Freq(chan));
    ++FailCnt(chan);
    coaxPeriod[chan] = failPeriod;
  }
  return 0;
}

}  // namespace

int32_t SendCoaxReply(uint32_t chan, const CoaxReq& r) {
  CoaxPtzReply up{static_cast<uint8_t>(chan), {}};
  // Takes the seven command bytes and the sum, which follows them directly in the packed record.
  std::memcpy(up.reply, r.cmd, 8);
  int32_t ret;
  if (Dip()->dspIdx == 0) {
    // Without a registered callback the reply is dropped and counts as delivered.
    if (!g_HostDataCallback) return 0;
    DataBlockHeader h{};
    InitDataBlockHeader(&h, sizeof(up), 63, static_cast<uint8_t>(chan), 0, 0, nullptr);
    ret = g_HostDataCallback(&h, &up, sizeof(up));
  } else {
    ret = SendUp(PCIV_MSG_COAX_REPLY, &up, sizeof(up));
  }
  if (ret != 0) printf("send PTZ data to master chip err");
  return ret;
}

// Serves a host frame in one of three ways: it replaces the keepalive template, sends the frame
// through the SD chip's device, or sends it through the HD chip with an optional read-back. The
// result tells about the send; a failed read-back still returns 0.
int32_t HostSetPtzByCoax(uint32_t chan, uint32_t*, uint8_t* body) {
  const DspInitPara* d = Dip();
  if (!body || !IsViChanInRange(chan)) return HOST_CMD_BAD_PARAM;
  const bool hdBoard = d->viType >= 31 && d->viType <= 48;
  CoaxReq r{};
  if (hdBoard) {
    r = ReqFor(chan);
    if (body[15] == 1) {
      printf("shutdown PTZ self-adaption chan =%d\n", chan);
      // Both background loops test this between passes, so a pass under way still finishes. The
      // frame in this body is sent as usual.
      bCoaxThreadRun = 0;
    }
    if (body[16] == 1) {
      std::lock_guard<std::mutex> t(g_TemplateLock);
      uint8_t oldFourth = CoaxKeepaliveTemplate[3];
      std::memcpy(CoaxKeepaliveTemplate, body + 2, 8);
      // The fourth byte keeps all its old bits and gains only the high four of the new one: 0x10
      // with a new 0x25 becomes 0x30.
      CoaxKeepaliveTemplate[3] = static_cast<uint8_t>(oldFourth | (body[5] & 0xF0));
      return HOST_CMD_OK;
    }
  } else {
    r.chn = static_cast<uint8_t>(chan);
  }
  r.hostByte0 = body[0];
  r.one = 1;
  r.hostByte1 = body[1];
  std::memcpy(r.cmd, body + 2, 8);  // the seven bytes and the host's sum
  r.bRead = body[17];
  if (!hdBoard) {
    int ret = g_AdChip.sdFd > 0 ? DevIoctl(g_AdChip.sdFd, AD_SET_PTZ_BY_COAX, &r) : -1;
    if (ret) printf("Func: %s, failed\n", "HostSetPtzByCoax");
    SleepMs(10);
    return ret;
  }
  const ViParam& p = viParam[chan];
  const uint32_t hd = LoadShared(p.bHdMode), lost = LoadShared(p.bLossSig);
  if (p.ownerChip != d->dspIdx || hd != 1 || lost || p.bClosed == 1) {
    if (Debug()) printf("return chan = %d,bHdMode = %d,bLossSig = %d\n", chan, hd, lost);
    return HOST_CMD_OK;
  }
  const uint32_t norm = TviNormOfChan(chan);
  const bool v2 = norm == 8 || norm == 9;
  if (v2) printf("HostSetPtzByCoax Ptz Freq is V2.0");
  // The keepalive thread confirms the frequency under the channel's lock.
  auto setFreq = [&] { r.freq = static_cast<uint8_t>(v2 ? 2 : d->boardType == 30 ? 0 : FreqCfm(chan)); };
  // These boards get no read-back even when the host asks for one, so they always take the
  // send-only branch below.
  if (d->viType >= 46) r.bRead = 0;
  int ret = 0;
  if (r.bRead == 1) {
    bool readOk;
    {
      std::lock_guard<OsalMutex> g(viCoaxLock[chan]);
      setFreq();
      if ((ret = HdIoctl(AD_SET_PTZ_BY_COAX, &r)) != 0) {
        printf("Func: %s, failed\n", "HostSetPtzByCoax");
        return ret;
      }
      SleepMs(40);
      r.bRead = 1;
      // The inner scope ends after this read, so the reply is passed upward without holding the
      // channel's lock.
      readOk = HdIoctl(AD_GET_PTZ_REPLY, &r) == 0;
    }
    if (!readOk) printf("11111");
    else ForwardValidReply(chan, r);
  } else {
    std::lock_guard<OsalMutex> g(viCoaxLock[chan]);
    setFreq();
    if ((ret = HdIoctl(AD_SET_PTZ_BY_COAX, &r)) != 0) {
      printf("Func: %s, failed\n", "HostSetPtzByCoax");
      return ret;
    }
  }
  SleepMs(10);
  return ret;
}

// Reads without sending a frame first, and only from channels already marked capable;
// PollCoaxPtzReply does not ask for that mark.
void GetCoaxPtzReply() {
  for (uint32_t chan = 0; chan < ChanCnt(); ++chan) {
    const ViParam& p = viParam[chan];
    if (!IsOwnOpen(chan) || LoadShared(p.bLossSig) || !LoadShared(p.bHdMode) || LoadShared(p.bCoaxAble) != 1) continue;
    CoaxReq r = ReqFor(chan);
    r.bRead = 1;
    bool ok;
    {
      std::lock_guard<OsalMutex> g(viCoaxLock[chan]);
      ok = HdIoctl(AD_GET_PTZ_REPLY, &r) == 0;
    }
    if (ok) ForwardValidReply(chan, r);
  }
}

void PollCoaxPtzReply() {
  bool any = false;
  for (uint32_t chan = 0; chan < ChanCnt(); ++chan) {
    const ViParam& p = viParam[chan];
    if (!IsOwnOpen(chan)) continue;
    if (LoadShared(p.bLossSig) || !LoadShared(p.bHdMode)) {
      // Losing the HD signal restarts the count, so a returning camera waits the full number of
      // rounds again.
      g_PollCnt[chan] = 0;
      continue;
    }
    // The read happens on round 51; with 200 ms of sleep per idle round that is roughly every ten
    // seconds.
    if (++g_PollCnt[chan] <= kPollRounds) continue;
    g_PollCnt[chan] = 0;
    any = true;
    // The reply read shares the channel's coax exchange with command 236 and the
    // keepalive thread, so it runs under the channel's lock, and only a reply whose
    // sum matches goes up.
    CoaxReq r = ReqFor(chan);
    r.bRead = 1;
    bool ok;
    {
      std::lock_guard<OsalMutex> g(viCoaxLock[chan]);
      ok = HdIoctl(AD_GET_PTZ_REPLY, &r) == 0;
    }
    if (!ok || r.cmd[0] != 0xB5) continue;
    if (Debug())
      printf("thread chan = %d 2802 get %x,%x,%x,%x,%x,%x,%x,%x\n", chan, r.cmd[0], r.cmd[1], r.cmd[2], r.cmd[3],
             r.cmd[4], r.cmd[5], r.cmd[6], r.sum);
    ForwardValidReply(chan, r);
  }
  // Sleeps only when no channel was due, which paces a caller that loops on this function.
  if (!any) SleepMs(200);
}

void ResetCoaxPtzState(uint32_t pollRounds) {
  for (uint32_t c = 0; c < kViParamCnt; ++c) {
    // Passing 50 makes the next poll count 51 and read at once.
    g_PollCnt[c] = pollRounds;
    g_SuccCnt[c] = g_FailCnt[c] = g_BumpWait[c] = 0;
  }
}

void ReportCoaxPtzAbility(uint32_t chan) {
  uint32_t n = TviNormOfChan(chan);
  // Judges by the video standard alone, without asking the camera; sendPtzFrqSyn can later mark a
  // channel capable from a real reply.
  uint32_t capable = n == 8 || n == 9 || n == 14 || n == 15;
  StoreShared(viParam[chan].bCoaxAble, capable);
  SendAbility(chan, capable);
}

void switch_CameraMode(uint32_t chan, uint32_t) {
  printf("send ptz change to 2.0 chip = %d,chn  %d\n", chan / 4, chan % 4);
  static constexpr uint8_t kCmd[7] = {0xB5, 0x00, 0x87, 0x00, 0x00, 0x01, 0x01};
  CoaxReq r{};
  r.chip = static_cast<uint8_t>(chan / 4);
  r.chn = static_cast<uint8_t>(chan % 4);
  std::memcpy(r.cmd, kCmd, 7);
  // The low byte of 0xB5 + 0x87 + 0x01 + 0x01 = 0x13E, fixed because the command is; changing kCmd
  // means changing this too.
  r.sum = 0x3E;
  std::lock_guard<OsalMutex> g(viCoaxLock[chan]);
  if (HdIoctl(AD_SET_PTZ_BY_COAX, &r)) printf("Func: %s, AD_SET_PTZ_BY_COAX failed\n", "switch_CameraMode");
  if (tpBuild == 2 || tpBuild == 3) {
    uint8_t m[4] = {static_cast<uint8_t>(viParam[chan].hdAdChip), static_cast<uint8_t>(viParam[chan].hdAdChn), 1,
                    static_cast<uint8_t>(Dip()->b1080pFullFps)};
    if (HdIoctl(AD_SET_2823_DEFAULT_MODE, m)) printf("Func: %s, AD_SET_2823_DEFAULT_MODE failed\n", "switch_CameraMode");
  }
}

int32_t sendPtzBump(uint32_t chan) {
  bool valid;
  return Exchange(chan, "sendPtzBump", 1, &valid);
}

int32_t sendPtzFrqSyn(uint32_t chan) {
  const ViParam& p = viParam[chan];
  // Repeats the test inside Exchange so that a channel without an HD signal returns before
  // SendAbility, instead of being reported as not capable.
  if (!IsOwnOpen(chan) || LoadShared(p.bHdMode) != 1 || LoadShared(p.bLossSig)) return 0;
  bool valid;
  if (int32_t r = Exchange(chan, "sendPtzFrqSyn", 2, &valid)) return r;
  if (valid) {
    StoreShared(viParam[chan].bCoaxAble, 1);
    {
      std::lock_guard<OsalMutex> g(viCoaxLock[chan]);
      // The scope drops the lock here because ConfirmedFreq and SendCoaxCamCfg take it again
      // themselves.
      g_SuccCnt[chan] = 0;
    }
    if (ConfirmedFreq(chan) == 1) SendCoaxCamCfg(chan);
  }
  SendAbility(chan, valid);
  return 0;
}

void SendCoaxCamCfg(uint32_t chan) {
  uint32_t n = TviNormOfChan(chan);
  // Needs a reply confirmed on frequency 1, a capable camera and a standard of at most 5.
  if (ConfirmedFreq(chan) != 1 || !LoadShared(viParam[chan].bCoaxAble) || n > 5) return;
  uint8_t req[520] = {};
  req[0] = 1;
  req[1] = static_cast<uint8_t>(viParam[chan].hdAdChip);
  req[2] = static_cast<uint8_t>(viParam[chan].hdAdChn);
  req[517] = 0x16;
  req[518] = n == 1 ? 0x18 : (n == 2 || n == 3) ? 0xC6 : 0x40;
  HdIoctl(AD_COAX_CAM_CFG, req);
}

// Each phase serves every fourth channel, which spreads the bumps over time: phase 5 takes
// channels 1, 5, 9 and so on.
void PtzBumpPhase(uint32_t k) {
  for (uint32_t c = k % 4; c < ChanCnt(); c += 4) {
    if (viParam[c].bClosed == 1) continue;
    uint32_t per = coaxPeriod[c];
    // Period 0 makes a bump due on this visit, 1 or 2 on every second visit, and a longer one on
    // every twentieth.
    g_BumpWait[c] = per == 0 ? 20 : per <= 2 ? g_BumpWait[c] + 10 : g_BumpWait[c] + 1;
    if (g_BumpWait[c] <= 19) continue;
    g_BumpWait[c] = 0;
    if (LoadShared(viParam[c].bCoaxAble)) continue;
    if (sendPtzBump(c) != 0 && Debug()) printf("sendPtzBump failed chan  = %d\n", c);
    SleepMs(100);
  }
}

void PtzFreqSyncPass() {
  for (uint32_t c = 0; c < ChanCnt(); ++c) {
    if (!IsOwnOpen(c)) continue;
    if (!LoadShared(viParam[c].bCoaxAble) && sendPtzFrqSyn(c) != 0 && Debug())
      printf("sendPtzFrqSyn failed chan  = %d\n", c);
    // The pause also follows channels already capable, so a pass takes at least 100 ms for each
    // open channel of this chip.
    SleepMs(100);
  }
}

void* tskPtzBumpPeriod(void*) {
  SetThreadName("TskPTZPeriod", 0);
  // The wrap of k is harmless, since 2^32 is a multiple of 4 and the phases stay in order.
  for (uint32_t k = 0;; ++k) {
    while (bCoaxThreadRun != 1) SleepMs(5000);
    PtzBumpPhase(k);
    SleepMs(1000);
  }
}

void* tskPtzFreqSync(void*) {
  SetThreadName("TskPTZFrqSyn", 0);
  for (;;) {
    while (bCoaxThreadRun != 1) SleepMs(5000);
    PtzFreqSyncPass();
    SleepMs(1000);
  }
}

int32_t SendCoaxPtzStart() {
  StartTraceNote(__func__);
  // Any driver error, or no open device, becomes -1.
  return HdIoctl(AD_COAX_START, nullptr) == 0 ? 0 : -1;  // the argument is the value 0
}

// Does not check dspIdx itself, so the caller decides which chip reports.
int32_t SendAdBuildToMaster() {
  StartTraceNote(__func__);
  uint32_t build = Dip()->reserved[reserved_word::kAdBuild];
  if (SendUp(PCIV_MSG_BOARD_BUILD, &build, sizeof(build)) != 0) {
    printf("send AdBuild to master chip err");
    return -1;
  }
  return 0;
}
