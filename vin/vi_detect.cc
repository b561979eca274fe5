// The detection threads. Lock order as in vi_param.h: ViReconfigLock before a
// channel's viFrameLock.
#include "vin/vi_detect.h"

#include <cstdio>
#include <mutex>

#include "core/cascade_chan_map.h"
#include "core/dsp_init_para.h"
#include "core/task_status.h"
#include "core/vi_type.h"
#include "platform/clock.h"
#include "platform/dev.h"
#include "venc/enc_ctrl.h"
#include "venc/enc_setup.h"
#include "venc/enc_status_msg.h"
#include "vin/ad_requests.h"
#include "vin/coax_ptz.h"
#include "vin/sdi_rx.h"
#include "core/cascade_vi_least.h"
#include "vin/vi_board_attr.h"
#include "vin/vi_calls.h"
#include "vin/vi_chan_ctl.h"
#include "vin/vi_chip_dev.h"
#include "vin/vi_mux.h"
#include "vin/vi_reconfig.h"
#include "vin/vi_helpers.h"
#include "vin/vi_status.h"
#include "vin/vin_start.h"
#include "vin/video_std.h"
#include "vin/vpss_grp.h"

// Watches each input for signal loss and changes of video standard, then brings the VI channels,
// the encoder parameters and the host status words into line. Boards with SD chips alone and
// viTypes 20-48 are served by VideoDetectRound, which reads one chip or channel at a time and
// reconfigures at once. On mixed boards a round starts from HdChanStat: do_Norm_Statistics counts
// the standards per HD chip, ClassifyChip turns the counts into a multiplexing word, and
// VideoDetectMixRound applies it. A separate thread pulls test frames and raises bForceViChange,
// which HdChanRound consumes. The threads share viParam and the status words through LoadShared
// and StoreShared.
std::atomic<uint32_t> bForceViChange[kViParamCnt];
NormStatRec NormStat;

namespace {

// Frame failures in a row per channel; a delivered frame or a raised bForceViChange sets it back
// to 0.
uint32_t g_ErrCnt[kViParamCnt];

const DspInitPara* Dip() { return g_pDspInitPara; }
void SleepMs(uint32_t ms) { plat::SleepUs(ms * 1000ull); }
uint32_t ChanCnt() { return Dip()->encChanCnt < kViParamCnt ? Dip()->encChanCnt : kViParamCnt; }
// The bound is tested first because ChanCnt() never exceeds kViParamCnt, which keeps the viParam
// index in range.
bool IsOwn(uint32_t chan) { return chan < ChanCnt() && viParam[chan].ownerChip == Dip()->dspIdx; }
bool IsOwnOpen(uint32_t chan) { return IsOwn(chan) && viParam[chan].bClosed != 1; }
uint32_t RangeFirst() { return g_pLocalChanRange ? g_pLocalChanRange->first : 0; }
// Positions outside the status table are dropped, so callers may pass 60 + chan without checking
// it.
void Count(uint32_t block, uint32_t counter) {
  if (block < kTaskStatusBlocks && counter < kTaskStatusCounters) BumpShared(g_TaskStatus[block].pos[counter]);
}

// Waits for the start flag, ends the thread without local channels; names it.
bool ThreadStart(const char* name, const uint32_t* flag, uint32_t pollMs) {
  while (LoadShared(*flag) == 0) SleepMs(pollMs);
  // A false result makes the thread entry return before it is marked in use or named.
  if (!HasLocalViChan()) return false;
  StoreShared(g_TaskStatus[1].inUse, 1);
  SetThreadName(name, 0);
  return true;
}

// `loss` may be any non-zero value; it is reduced to 0 or 1 first, so the signal word is exactly 1
// with video and 0 without.
void SetStatus(uint32_t chan, uint32_t vs, uint32_t loss) {
  uint32_t* w = g_pDspInitPara->chanStatus[chan].word;
  StoreShared(w[34], GetSdiViFps(chan));
  StoreShared(w[chan_status::kReportedStd], vs);
  StoreShared(w[chan_status::kInputStd], vs);
  StoreShared(w[chan_status::kSignal], 1 - (loss ? 1 : 0));
}

void UserPic(uint32_t chan, uint32_t lost) {
  HI_S32 viChn = static_cast<HI_S32>(viParam[chan].ViChn);
  if (lost) HI_MPI_VI_EnableUserPic(viChn);
  else HI_MPI_VI_DisableUserPic(viChn);
}

// Also paces tskVideoDetect, whose loop has no sleep of its own: outside boardType 27 the 200 ms
// here set the polling period.
void CoaxStep() {
  if (Dip()->boardType == 27) {
    PollCoaxPtzReply();
  } else {
    GetCoaxPtzReply();
    SleepMs(200);
  }
}

// Request 0x0F for every SD chip (a chip word of 255 skips it); `f` gets each of its
// ports whose channel this chip has.
template <typename F>
void ForEachSdPort(F f) {
  for (uint32_t c = 0; c < g_AdChip.sdChipCount; ++c) {
    AdSdStatus st{};
    st.chip = c;
    // A device that is not open, a failed request or chip word 255 skips the whole chip, so its
    // channels keep their last state.
    if (g_AdChip.sdFd <= 0 || DevIoctl(g_AdChip.sdFd, AD_GET_SD_STATUS, &st) != 0 || st.chip == 255) continue;
    for (uint32_t port = 0; port < g_AdChip.sdChansPerChip && port < 8; ++port) {
      // Channels are numbered chip by chip from this DSP's first one: with first 0 and 4 ports per
      // chip, port 2 of chip 1 is channel 6.
      uint32_t chan = RangeFirst() + c * g_AdChip.sdChansPerChip + port;
      if (chan < ChanCnt()) f(chan, port, st);
    }
  }
}

// Boards with analogue SD chips only.
void SdBoardRound() {
  ForEachSdPort([](uint32_t chan, uint32_t port, const AdSdStatus& st) {
      ViParam& p = viParam[chan];
      uint32_t loss = st.loss[port] ? 1 : 0;
      if (loss != LoadShared(p.bLossSig)) {
        Count(60 + chan, 0);
        StoreShared(p.bLossSig, loss);
        // Motion detection is stopped around the picture switch and restarted only if it was
        // running before.
        bool md = IsMdRunning(chan);
        if (md) dspStopVDA(chan, 0);
        {
          std::lock_guard<OsalMutex> g(viFrameLock[chan]);
          UserPic(chan, loss);
        }
        if (md) dspStartVDA(chan, 0);
        StoreShared(g_pDspInitPara->chanStatus[chan].word[chan_status::kSignal], 1 - loss);
        Count(60 + chan, 1);
      }
      uint32_t vs = st.vs[port];
      // A standard read without signal is ignored, so the channel keeps its last valid one until
      // video returns.
      if (!loss && vs != LoadShared(p.vs) && IsValidVs(vs)) {
        Count(1, 2);
        // Stored before the call, which is given only the channel number and the resolution flag.
        StoreShared(p.vs, vs);
        ReConfigViChnStd(chan, 1);
        StoreShared(g_pDspInitPara->chanStatus[chan].word[chan_status::kReportedStd], vs);
        StoreShared(g_pDspInitPara->chanStatus[chan].word[chan_status::kInputStd], vs);
        Count(1, 3);
      }
  });
}

// viTypes 20-48: one channel of a round; true when it changed.
bool HdChanRound(uint32_t chan) {
  ViParam& p = viParam[chan];
  // Starts from the current state; st[0] is the loss and st[1] the standard after GetViChnVs. A
  // failed read leaves the channel as it was.
  uint32_t st[2] = {LoadShared(p.bLossSig), LoadShared(p.vs)};
  if (GetViChnVs(chan, st) != 0) return false;
  const uint32_t loss = st[0] ? 1 : 0, vs = st[1];
  bool changed = false;
  if (loss != LoadShared(p.bLossSig)) {
    // Each loss or return of video withdraws the coax ability and restarts its period count at 2.
    StoreShared(p.bCoaxAble, 0);
    coaxPeriod[chan] = 2;
    printf(loss ? "chan %d, vi change from Video to No Video\n" : "chan %d, vi change from No Video to Video\n", chan);
    StoreShared(p.bLossSig, loss);
    if (loss && encCtrl[chan].bEncOsdOn) RenderOsdLines(chan);
    if (Dip()->viType == 22 || Dip()->viType == 31) ReConfigViuClk(chan);
    ResetVpss(p.mainVpssGrp);
    changed = true;
  }
  // The round ends here for such a code, but a loss change applied above is still returned to the
  // caller.
  if (vs > 41) {
    printf("chan=%d newVs=%d error\n", chan, vs);
    return changed;
  }
  if (!IsValidVs(vs)) return changed;  // a code between the table and the error line
  // Read only after the standard proved valid, so a forced change survives rounds in which the
  // read failed or gave a bad code.
  bool force = bForceViChange[chan] != 0;
  if (force) printf("chan = %d,bForceViChange\n", chan);
  const uint32_t oldVs = LoadShared(p.vs);
  if (changed || vs != oldVs || force) {
    bForceViChange[chan] = 0;
    // The old code goes through VideoStdOf, while the new one may index the table directly because
    // IsValidVs has passed it.
    const VideoStd& o = VideoStdOf(oldVs);
    const VideoStd& n = VideoStdTable[vs];
    // Compares the picture size only; a change of frame rate, or a forced round with the same
    // standard, reconfigures with 0.
    uint32_t bResChang = o.width != n.width || o.height != n.height;
    if (vs != oldVs) printf("chan %d, vi change from %s to %s bResChang=%d \n", chan, o.name, n.name, bResChang);
    StoreShared(p.fps, n.fps);
    StoreShared(p.sizeClass, n.sizeClass);
    StoreShared(p.vs, vs);
    ReConfigViChnStd(chan, bResChang);
    if (p.bDoubleVpss) {
      if (int32_t r = ReconfigDoubleVpss(chan)) printf("%s(%d):failed with %#x!\n", "tskVideoDetect", __LINE__, r);
    }
    changed = true;
  }
  SetStatus(chan, vs, loss);
  return changed;
}

// Switches port `port` of chip `chip` away, keeping its real standard.
void SwitchAway(uint32_t chan) {
  HdChanStatRec& s = HdChanStat[chan];
  // Saved before the caller may overwrite `vs`; VideoDetectMixRound reports awayVs to the host
  // while bAway is set.
  s.awayVs = s.vs;
  s.bAway = 1;
  s.loss = 1;
}

bool HasSig(uint32_t chan) { return chan < kViParamCnt && HdChanStat[chan].loss == 0; }
// The standards that can count as W: 17-20, and 6 or 7 when the camera type is 2.
bool IsWholeVs(uint32_t vs) { return vs == 6 || vs == 7 || (vs >= 17 && vs <= 20); }
bool IsSdVs(uint32_t vs) { return vs >= 1 && vs <= 4; }

// ClassifyChip's answer when the counts name a source port that the chip's ports do
// not have: the chip is left as it was this round.
constexpr uint32_t kNoClassification = 0xFFFFFFFF;

// The multiplexing word of HD chip `i` from its port counts (step 3). The counts go
// by each channel's HD chip, the ports are channels 4i to 4i + 3: on a board whose
// table gives other channels the same HD chip the two disagree.
uint32_t ClassifyChip(uint32_t i, uint32_t L, uint32_t S, uint32_t W, uint32_t H, uint32_t F) {
  const uint32_t base = 4 * i;
  // Lowest channel of the chip that has signal and satisfies `pred`, or -1.
  auto first = [&](bool (*pred)(uint32_t)) -> int32_t {
    for (uint32_t k = 0; k < 4; ++k)
      if (HasSig(base + k) && pred(HdChanStat[base + k].vs)) return static_cast<int32_t>(base + k);
    return -1;
  };
  // Falls back to the first port's standard when no port of the chip has signal.
  auto firstSig = [&]() -> uint32_t {
    for (uint32_t k = 0; k < 4; ++k)
      if (HasSig(base + k)) return HdChanStat[base + k].vs;
    return HdChanStat[base].vs;
  };
  // Gives the ports without signal the standard of a live one, so that all four inputs of the chip
  // agree.
  auto fillLost = [&](uint32_t vs) {
    for (uint32_t k = 0; k < 4; ++k)
      if (!HasSig(base + k)) HdChanStat[base + k].vs = vs;
  };
  auto lostPorts = [&](uint32_t* out) {
    uint32_t n = 0;
    for (uint32_t k = 0; k < 4; ++k)
      if (!HasSig(base + k)) out[n++] = base + k;
    return n;
  };
  // Looked up before any branch rewrites a standard. Either may be -1 although the counts say
  // otherwise, which missing() catches.
  const int32_t w = first(IsWholeVs), sd = first(IsSdVs);
  auto missing = [&](bool needWhole, bool needSd) {
    if ((!needWhole || w >= 0) && (!needSd || sd >= 0)) return false;
    printf("do_Norm_Statistics chip %d: no %s port with signal among channels %d-%d, chip skipped\n", i,
           needWhole && w < 0 ? "whole-port" : "SD", base, base + 3);
    return true;
  };
  // Whole-port signals and lost ports only: with W = 1 and L = 3 the three lost ports take the
  // live standard.
  if (L + W == 4 && W >= 1) {
    fillLost(firstSig());
    return 0x10000;
  }
  if (L + W == 3 && W >= 1 && S == 1) {
    // The W = 2 case never uses `w`, so only the SD port has to exist there.
    if (missing(W != 2, true)) return kNoClassification;
    uint32_t lost[4];
    uint32_t nl = lostPorts(lost);
    // Three whole-port signals leave no room for the SD one: it is switched away and takes their
    // standard, which gives the same word as four whole ports.
    if (W == 3) {
      uint32_t wholeVs = HdChanStat[w].vs;
      SwitchAway(static_cast<uint32_t>(sd));
      HdChanStat[sd].vs = wholeVs;
      return 0x10000;
    }
    if (W == 2) {
      // `nl` can be 0 when counts and ports disagree; lost[] is then unset and must not be read.
      if (nl) HdChanStat[lost[0]].vs = HdChanStat[sd].vs;
      return 0x20002;
    }
    // One whole, one SD, two lost: the first lost port joins the SD side and the last the whole
    // side. With whole on 0 and SD on 2, port 1 gets the SD standard and port 3 the whole one.
    if (nl) HdChanStat[lost[0]].vs = HdChanStat[sd].vs;
    if (nl) HdChanStat[lost[nl - 1]].vs = HdChanStat[w].vs;
    return 0x20001;
  }
  if (L + W == 2 && W >= 1 && S == 2) {
    // a and b become the two SD ports in ascending order; 4 means not found.
    uint32_t a = 4, b = 4;
    for (uint32_t k = 0; k < 4; ++k)
      if (HasSig(base + k) && IsSdVs(HdChanStat[base + k].vs)) {
        if (a == 4) a = k;
        else if (b == 4) b = k;
      }
    // Numbers the six possible port pairs 1 to 6: SD on ports 1 and 3 gives kPair[1][3] = 5, hence
    // 0x30005. With fewer than two SD ports found the low part is 0.
    static constexpr uint32_t kPair[4][4] = {{0, 1, 2, 3}, {0, 0, 4, 5}, {0, 0, 0, 6}, {0, 0, 0, 0}};
    return 0x30000 + (a < 4 && b < 4 ? kPair[a][b] : 0);
  }
  if (L + W == 1 && W == 1 && S == 3) {
    if (missing(true, false)) return kNoClassification;
    // wp ^ 1 is the other port of the pair 0/1 or 2/3: a whole-port signal on port 2 switches port
    // 3 away, and the other two SD ports stay.
    uint32_t wp = static_cast<uint32_t>(w) - base;
    SwitchAway(base + (wp ^ 1));
    return 0x30000;
  }
  if (S + L == 4 && S >= 1) {
    fillLost(firstSig());
    return 0x50000;
  }
  (void)H;
  (void)F;
  // Every other mix ends here, including four lost ports and any chip with H or F inputs.
  return 0x60000;
}

}  // namespace

// First pass: corrects HdChanStat, counts per chip and sets the channel flags. Second pass:
// classifies each chip, which may rewrite HdChanStat again. The last parameter is ignored; change
// flags go to ns->chipChanged.
int32_t do_Norm_Statistics(NormStatRec* ns, uint32_t* prevNormStat, uint32_t* lossChange, uint32_t* reconfig,
                           uint32_t*) {
  const DspInitPara* d = Dip();
  uint32_t cnt[kNormChips][5] = {};  // L S W H F
  enum { L, S, W, H, F };
  int32_t result = 0;
  for (uint32_t chan = 0; chan < ChanCnt(); ++chan) {
    // The flags of channels owned by another chip are left untouched, so the caller's arrays must
    // start zeroed.
    if (!IsOwn(chan)) continue;
    ViParam& p = viParam[chan];
    HdChanStatRec& s = HdChanStat[chan];
    uint32_t i = p.hdAdChip < kNormChips ? p.hdAdChip : 0;
    const uint32_t oldVs = p.vs;
    lossChange[chan] = s.loss != LoadShared(p.bLossSig);
    if (s.loss) {
      ++cnt[i][L];
      // A placeholder standard for a lost input; ClassifyChip may replace it with that of a live
      // port.
      s.vs = 6;
    } else if (p.portMode == 1) {
    } else {
      // Standard 0 and channels with portMode 1 enter no count, so their chip adds up to less than
      // 4.
      switch (s.vs) {
        case 0: break;
        case 1: case 2: case 3: case 4: ++cnt[i][S]; break;
        case 6: case 7:
          // Camera type 1 counts as H on viTypes 31-45; elsewhere the input is treated as lost and
          // its camera mode is set to 0.
          if ((s.camType & 0xFF) == 1) {
            if (d->viType >= 31 && d->viType <= 45) {
              ++cnt[i][H];
            } else {
              ++cnt[i][L];
              s.loss = 1;
              switch_CameraMode(chan, 0);
            }
          } else if ((s.camType & 0xFF) == 2) {
            ++cnt[i][W];
          } else {
            printf("err chan = %d,camera = %d\n", chan, s.camType & 0xFF);
          }
          break;
        case 8: case 9:
          if (d->viType >= 31 && d->viType <= 48) {
            ++cnt[i][H];
          } else if (!d->b1080pFullFps) {
            ++cnt[i][L];
            // Keeps the configured standard, so that only the loss can mark the channel for
            // reconfiguration.
            s.vs = p.vs;
            s.loss = 1;
            switch_CameraMode(chan, 0);
          }
          break;
        case 13: case 14: ++cnt[i][F]; break;
        case 17: case 18: case 19: case 20:
          // Without b1080pFullFps these standards count as lost, and the channel keeps its
          // configured one.
          if (d->b1080pFullFps) {
            ++cnt[i][W];
          } else {
            ++cnt[i][L];
            s.loss = 1;
            s.vs = p.vs;
          }
          break;
        default: result = -1; break;
      }
    }
    const VideoStd& o = VideoStdOf(oldVs);
    const VideoStd& n = VideoStdOf(s.vs);
    bool differ = o.width != n.width || o.height != n.height || o.fps != n.fps;
    // Compared again because the switch above may have turned a live input into a lost one.
    bool lossNow = s.loss != LoadShared(p.bLossSig);
    // A loss change always reconfigures; a new standard does so only when its size or frame rate
    // differs.
    reconfig[chan] = ((s.vs != oldVs || lossNow) && differ) || lossNow;
  }
  // Must come before ClassifyChip, which marks this round's switched-away ports anew.
  for (HdChanStatRec& s : HdChanStat) s.bAway = 0;
  if (g_AdChip.portStaticMode != 0) return result;
  for (uint32_t i = 0; i < kNormChips; ++i) {
    if (4 * i >= ChanCnt()) break;
    uint32_t* c = cnt[i];
    uint32_t word = ClassifyChip(i, c[L], c[S], c[W], c[H], c[F]);
    // prevNormStat stays as it is, so the next valid word is compared with the last one applied.
    if (word == kNoClassification) {
      ns->chipChanged[i] = 0;
      continue;
    }
    // An unmatched chip without four counted inputs gets 0 instead of 0x60000: three H inputs and
    // one of standard 0 give 0, four H inputs give 0x60000.
    if (c[L] + c[S] + c[W] + c[H] + c[F] != 4 && word == 0x60000) word = 0;
    ns->chipWord[i] = word;
    ns->chipChanged[i] = word != prevNormStat[i];
    prevNormStat[i] = word;
  }
  return result;
}

void InitNormStat(uint32_t viType) {
  const uint32_t word = IsTviViType(viType) ? 0x10000 : 0;
  for (uint32_t i = 0; i < kNormChips; ++i) {
    NormStat.chipWord[i] = NormStat.prevWord[i] = word;
    NormStat.chipChanged[i] = 0;
  }
}

void VideoDetectRound() {
  const DspInitPara* d = Dip();
  if (d->viType < 20 || d->viType > 48) {
    SdBoardRound();
  } else {
    bool any = false;
    for (uint32_t chan = 0; chan < ChanCnt(); ++chan)
      if (IsOwnOpen(chan) && HdChanRound(chan)) any = true;
    // A slave chip sends one message per round, however many channels changed.
    if (any && IsCascadeViType(d->viType) && d->dspIdx != 0) SendEncStatusToMaster();
  }
  CoaxStep();
}

void* tskVideoDetect(void*) {
  if (!ThreadStart("dspVidDetect", &g_pDspInitPara->encReadyFlag, 5)) return nullptr;
  for (;;) VideoDetectRound();
}

void VideoDetectSdRound() {
  ForEachSdPort([](uint32_t chan, uint32_t port, const AdSdStatus& st) {
      // The channel's own SD input number selects the entry; values of 8 and above fall back to
      // the port position.
      uint32_t sp = viParam[chan].sdAdChn < 8 ? viParam[chan].sdAdChn : port;
      StoreShared(g_AdChip.sdVs[chan], st.vs[sp]);
      StoreShared(g_AdChip.sdLoss[chan], st.loss[sp]);
      // A lost SD input starts the channel's stability count over.
      if (st.loss[sp]) hdStableCnt[chan] = 0;
  });
}

void* tskVideoDetectSd(void*) {
  if (!ThreadStart("vidDetectSd", &g_pDspInitPara->readyFlag, 5)) return nullptr;
  if (Dip()->viType < 31 || Dip()->viType > 48) return nullptr;
  for (;;) {
    VideoDetectSdRound();
    SleepMs(200);
  }
}

void VideoDetectMixRound() {
  const DspInitPara* d = Dip();
  // Static, so the flags outlive a round and only one thread may run this function.
  static uint32_t lossChange[kViParamCnt], reconfig[kViParamCnt];
  bool any = false;
  if (do_Norm_Statistics(&NormStat, NormStat.prevWord, lossChange, reconfig, NormStat.chipChanged) != 0)
    printf("do_Norm_Statistics failed");
  // Taken before the device update clears flags, so the clock choice at the end still sees those
  // changes.
  for (uint32_t c = 0; c < ChanCnt(); ++c)
    if (lossChange[c] || reconfig[c]) any = true;
  // Number of HD chips to update by viType; 0 elsewhere turns the device update off.
  uint32_t chips = d->viType == 46 ? 1 : d->viType == 47 ? 2 : d->viType == 48 ? 4 : 0;
  for (uint32_t i = 0; g_AdChip.portStaticMode == 0 && i < chips; ++i) {
    if (!NormStat.chipChanged[i]) continue;
    // Clearing bChnEnabled makes the parameter loop below enable the channels again once their
    // devices are updated.
    for (uint32_t c = 0; c < ChanCnt(); ++c)
      if (viParam[c].hdAdChip == i && viParam[c].bClosed != 1) StoreShared(viParam[c].bChnEnabled, 0);
    printf("Adchip = %d signalMode change\n", i);
    for (uint32_t dev = 0; dev < kViDevCnt; ++dev) {
      ViDevInfo& di = viDev_Info[dev];
      // Devices the board table does not list carry no inputs: their zeroed records
      // must not take this chip's channels.
      if (di.adChip != i || !IsTviDevListed(d->viType, dev)) continue;
      // Set only for the duration of upDate_ViDev.
      di.bModeChanged = 1;
      printf("upDate_ViDev %d mode = 0x%x\n", dev, NormStat.chipWord[i]);
      upDate_ViDev(NormStat.chipWord[i], dev);
      // Channels on the updated device must not be reconfigured a second time in the last loop.
      for (uint32_t s : di.slotChan)
        if (s < kViParamCnt) lossChange[s] = reconfig[s] = 0;
      di.bModeChanged = 0;
    }
  }
  for (uint32_t chan = 0; chan < ChanCnt(); ++chan) {
    if (!IsOwnOpen(chan)) continue;
    ViParam& p = viParam[chan];
    const HdChanStatRec& s = HdChanStat[chan];
    // An invalid code leaves the last parameters and the encoder settings in force.
    if (!IsValidVs(s.vs)) continue;
    const VideoStd& v = VideoStdTable[s.vs];
    StoreShared(p.vs, s.vs);
    StoreShared(p.bLossSig, s.loss ? 1 : 0);
    StoreShared(p.bHdMode, v.bHd);
    // With bWD1Double, SD channels are set up 1920 wide instead of their standard's width.
    StoreShared(p.width, !v.bHd && g_AdChip.bWD1Double ? 1920 : v.width);
    StoreShared(p.height, v.height);
    StoreShared(p.fps, v.fps);
    StoreShared(p.sizeClass, v.sizeClass);
    if (!LoadShared(p.bChnEnabled)) {
      if (int32_t r = enable_ViChan(chan)) {
        // A channel that could not be enabled gets no encoder update in this round.
        printf("Func: %s, HI_MPI_VI_EnableChn fail chan = %d viChn %d, s32Ret %x\n", "tskVideoDetectMix", chan,
               p.ViChn, r);
        continue;
      }
    }
    SetEncViSrcParam(chan, p.vs, p.sizeClass, p.fps, p.width, p.height);
  }
  for (uint32_t chan = 0; chan < ChanCnt(); ++chan) {
    if (!IsOwnOpen(chan)) continue;
    ViParam& p = viParam[chan];
    if (reconfig[chan]) {
      printf("chan = %d, ViDev %d,ViChn %d, Res:%d or fps Change bHdMode %d ReConfigViChn\n", chan, p.ViDev, p.ViChn,
             p.vs, p.bHdMode);
      // Held only for this channel's reconfiguration; VideoErrDetectStep takes the same lock, so
      // it cannot fetch a frame in the middle of it.
      std::lock_guard<OsalMutex> g(ViReconfigLock);
      if (d->viType == 22 || d->viType == 31) ReConfigViuClk(chan);
      RefreshMixVideo(chan);
      ReportCoaxPtzAbility(chan);
      reconfig[chan] = 0;
    }
    HI_S32 viChn = static_cast<HI_S32>(p.ViChn);
    // On boardTypeEx 29 without bNvpDetect the channel interrupt follows the signal: off while it
    // is lost, on when video is there.
    bool nvpIrq = d->boardTypeEx == 29 && !d->bNvpDetect;
    if (LoadShared(p.bLossSig)) {
      if (nvpIrq) HI_MPI_VI_DisableChnInterrupt(viChn);
      HI_MPI_VI_EnableUserPic(viChn);
    } else {
      if (nvpIrq) HI_MPI_VI_EnableChnInterrupt(viChn);
      HI_MPI_VI_DisableUserPic(viChn);
    }
    const HdChanStatRec& s = HdChanStat[chan];
    uint32_t* w = g_pDspInitPara->chanStatus[chan].word;
    // A switched-away input reports the standard really connected, not the substitute it was
    // given; word 43 tells the host so.
    const uint32_t reported = s.bAway ? s.awayVs : p.vs;
    StoreShared(w[chan_status::kReportedStd], reported);
    StoreShared(w[chan_status::kInputStd], reported);
    StoreShared(w[43], s.bAway ? 1 : 0);
    StoreShared(w[34], GetSdiViFps(chan));
    // Standard 0 reports no signal even when the loss flag is clear.
    StoreShared(w[chan_status::kSignal], p.vs == 0 ? 0 : 1 - LoadShared(p.bLossSig));
  }
  if (d->viType == 46 && d->dspIdx == 0 && any && d->boardTypeEx != 29) {
    // The clock follows the first VGA mode: 103 or 104 selects 0, 105 or 106 selects 1, 109 to 115
    // selects 2; other modes leave it alone.
    uint32_t m = d->vgaMode[0];
    if (m == 103 || m == 104) ConfigSysClk(0);
    else if (m == 105 || m == 106) ConfigSysClk(1);
    else if (m >= 109 && m <= 115) ConfigSysClk(2);
  }
  GetCoaxPtzReply();
}

void* tskVideoDetectMix(void*) {
  if (!ThreadStart("vidDetectSd", &g_pDspInitPara->readyFlag, 100)) return nullptr;
  for (;;) {
    // A round needs fresh data from both chip kinds; if either read fails, both are repeated after
    // 1 ms and no round runs on partial data.
    if (getViInfo_TVI() != 0) {
      printf("getViInfo_TVI failed");
      SleepMs(1);
      continue;
    }
    if (Dip()->boardTypeEx == 29 && getViInfo_NVP6124() != 0) {
      printf("getViInfo_NVP6124 failed");
      SleepMs(1);
      continue;
    }
    VideoDetectMixRound();
    SleepMs(2000);
  }
}

uint32_t VideoErrDetectStep(uint32_t chan) {
  ViParam& p = viParam[chan];
  // The channel's VI device and channel change under the reconfiguration lock.
  std::lock_guard<OsalMutex> g1(ViReconfigLock);
  std::lock_guard<OsalMutex> g2(viFrameLock[chan]);
  HI_S32 viChn = static_cast<HI_S32>(p.ViChn);
  // VI hands frames to the user only with a depth above 0. A failure here does not add to the
  // error count.
  if (HI_S32 r = HI_MPI_VI_SetFrameDepth(viChn, 1)) {
    printf("Func: %s, HI_MPI_VI_SetFrameDepth fail viChn %d, s32Ret %x\n", "tskVideoERRDetect", viChn, r);
    return 0;
  }
  VIDEO_FRAME_INFO_S f{};
  // Waits up to 200 ms with both locks held, which delays a reconfiguration by that long.
  HI_S32 r = HI_MPI_VI_GetFrameTimeOut(viChn, &f, 200);
  if (r == HI_SUCCESS) {
    bForceViChange[chan] = 0;
    g_ErrCnt[chan] = 0;
    // Each fetched frame has to go back to VI, or its buffer stays occupied.
    HI_MPI_VI_ReleaseFrame(viChn, &f);
    return 10;
  }
  ++g_ErrCnt[chan];
  // The fifth failure in a row forces the change. The count then restarts, so a dead channel is
  // forced again after five more.
  if (g_ErrCnt[chan] > 4) {
    Count(60 + chan, 37);
    g_ErrCnt[chan] = 0;
    bForceViChange[chan] = 1;
    printf("chan = %d,Vi err too many\n", chan);
  }
  printf("tskVideoERRDetect chan %d, ViDev = %d, ViChn = %d, HI_MPI_VI_GetFrame err 0x%x!cnt = %d\n", chan, p.ViDev,
         viChn, r, g_ErrCnt[chan]);
  return 0;
}

void* tskVideoERRDetect(void*) {
  if (!ThreadStart("dspViErrDetect", &g_pDspInitPara->readyFlag, 5)) return nullptr;
  for (;;) {
    for (uint32_t chan = 0; chan < ChanCnt(); ++chan) {
      // An input without signal is not tested, so its missing frames never count as errors.
      if (!IsOwnOpen(chan) || LoadShared(viParam[chan].bLossSig)) continue;
      if (uint32_t pause = VideoErrDetectStep(chan)) SleepMs(pause);
    }
    // One pass per second at most: a single channel that runs into each timeout is forced after
    // about five seconds.
    SleepMs(1000);
  }
}
