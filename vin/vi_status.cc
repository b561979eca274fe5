/*
 * Reports for one channel at a time whether a signal is present and which standard it has.
 * GetViChnVs starts from the shared values, lets a reader chosen by boardType replace them,
 * adjusts the standard and, on boards with a reader, publishes both in the channel's status word.
 * On the TP28xx boards the SD chip's flags are asked first, and tpBuild then selects the route to
 * the HD chip. Reading the loss there also moves an armed equaliser on by one step, so its
 * progress follows the polling. The two getViInfo functions read a chip-wide table in one go and
 * spread it over HdChanStat, split by portMode.
 */
#include "vin/vi_status.h"

#include <cstdio>
#include <cstring>

#include "core/dsp_init_para.h"
#include "platform/clock.h"
#include "platform/dev.h"
#include "vin/ad_norm_maps.h"
#include "vin/sdi_rx.h"
#include "vin/vi_chip_dev.h"
#include "vin/vi_helpers.h"
#include "vin/video_std.h"
#include "vin/vin_start.h"

HdChanStatRec HdChanStat[kViParamCnt];
TviChipRec TviChipStat[kTviChipCnt];
std::atomic<uint32_t> eqRun[kViParamCnt];
std::atomic<uint32_t> eqState[kViParamCnt];
std::atomic<uint32_t> eqCount[kViParamCnt];
uint32_t eqLast[kViParamCnt];
// Counts rounds in which the SD chip saw the signal; sdStableCnt counts rounds in which the TP28xx
// did. Each is tested when the other side takes the channel over.
std::atomic<uint32_t> hdStableCnt[kViParamCnt];
uint32_t sdStableCnt[kViParamCnt];
uint32_t fpgaErrCnt[kViParamCnt];
uint32_t fpgaResetCnt[kViParamCnt];

namespace {

bool g_FpgaResetWarned = false;
// The two latest equaliser readings of each channel, the newest at index 1.
uint32_t g_EqPrev[kViParamCnt][2];

const DspInitPara* Dip() { return g_pDspInitPara; }
uint32_t AdBuildCode() { return Dip()->reserved[reserved_word::kAdBuild]; }
// A descriptor of 0 counts as not open, so a missing chip looks like a failed request to the
// callers.
int HdIoctl(uint32_t req, void* arg) { return g_AdChip.hdFd > 0 ? DevIoctl(g_AdChip.hdFd, req, arg) : -1; }
void SleepMs(uint32_t ms) { plat::SleepUs(ms * 1000ull); }

// Leaves *pVs alone when the code is not in the map, so a failed lookup does not disturb the
// caller's standard.
int32_t NormToVs(uint32_t code, uint32_t* pVs) {
  for (const NormCode& n : Tp2802NormMap)
    if (n.code == code) {
      *pVs = n.vs;
      return 0;
    }
  return -1;
}

// One equaliser request; read answers the value and mode in place.
int32_t EqIoctl(uint32_t chan, uint32_t req, uint8_t value, uint8_t mode, uint8_t variant, EqReq* out) {
  const ViParam& p = viParam[chan];
  EqReq r{static_cast<uint8_t>(p.hdAdChip), static_cast<uint8_t>(p.hdAdChn), value, mode, variant};
  int ret = HdIoctl(req, &r);
  // Copied even when the request failed, so callers have to check the result before they use the
  // record.
  if (out) *out = r;
  return ret;
}

// eqRun drops last: a thread that sees the pass ended finds the state and count already settled.
void FinishEq(uint32_t chan) {
  eqState[chan] = kEqDone;
  eqCount[chan] = 0;
  eqRun[chan] = 0;
}

// One sample of a detection pass of `mode`; the restart state and text on a
// mode-5 answer. -1 on a failed request.
int32_t EqPassStep(uint32_t chan, uint8_t mode, uint8_t variant, uint32_t restartState, const char* restartText,
                   bool quiet) {
  // The mode is written only ahead of the first sample of a pass; later samples just read. A quiet
  // pass leaves the chip's mode as it is.
  if (eqCount[chan] == 0 && !quiet && EqIoctl(chan, AD_EQ_WRITE, 0, mode, variant, nullptr) != 0) {
    printf("set soft eq failed");
    return -1;
  }
  EqReq r{};
  if (EqIoctl(chan, AD_EQ_READ, 0, quiet ? 0 : mode, variant, &r) != 0) {
    printf("get eq failed");
    return -1;
  }
  // Setting the count to 0 makes the next step write the mode again, in whichever state
  // restartState names.
  if (!quiet && r.mode == 5) {
    eqCount[chan] = 0;
    eqState[chan] = restartState;
    ClearEqWindow(chan, 15);
    printf("%s", restartText);
    return 0;
  }
  eqLast[chan] = r.eq;
  eqCount[chan] = eqCount[chan] + 1;
  uint32_t stable = 0;
  // The filter is fed every sample, but its verdict counts only from the 15th on. A steady value
  // then lifts the count straight to 90, which ends the pass; a value that never settles ends it
  // too, once 90 samples have been counted.
  if (FilterEqValue(chan, r.eq, &stable) && eqCount[chan] > 14) {
    eqCount[chan] = kEqStable;
    ClearEqWindow(chan, 15);
    if (mode == 4 || mode == 6) printf("eq is already stable");
  }
  return 0;
}

// A failed write leaves eqRun, the state and the full count in place, so the next poll tries the
// same write again.
int32_t EqWriteFinish(uint32_t chan, uint8_t value, uint8_t variant) {
  if (EqIoctl(chan, AD_EQ_WRITE, value, 0, variant, nullptr) != 0) {
    printf("set soft eq failed");
    return -1;
  }
  FinishEq(chan);
  return 0;
}

// The TP28xx channels: the SD chip beside them answers while it sees a signal.
int32_t GetTpChanVs(uint32_t chan, uint32_t* pLoss, uint32_t* pVs) {
  if (LoadShared(g_AdChip.sdLoss[chan]) == 0) {
    ++hdStableCnt[chan];
    *pLoss = 0;
    uint32_t vs = LoadShared(g_AdChip.sdVs[chan]);
    // A takeover after more than 100 TP28xx rounds is delayed by one round: with a count of 101
    // the old standard is reported once and the counter cleared, and the next round takes the SD
    // standard.
    if (sdStableCnt[chan] > 100) {
      printf("SD chan = %d,SignalStable = %d Vs=%d to %d\n", chan, sdStableCnt[chan], *pVs, vs);
      sdStableCnt[chan] = 0;
      return 0;  // the previous vs for this round
    }
    *pVs = vs;
    return 0;
  }
  uint32_t loss = 1, vs = 0;
  if (tpBuild == 1) {
    if (Tp2802GetLoss(chan, &loss) != 0) return -1;
    // These two answers count as a failed read, so the caller keeps its previous values instead of
    // seeing a loss.
    if (loss == 2 || loss == 3) return -1;
    if (loss == 0 && Tp2802GetVs(chan, &vs) != 0) {
      printf("Tp2802GetVs err! chan %d\n", chan);
      return -1;
    }
    *pLoss = loss;
    if (loss == 0) *pVs = vs;
    return 0;
  }
  if (tpBuild == 4) {
    // Refreshes the table for all channels, then picks this one's record. A channel whose port is
    // not in mode 0 is not updated by that call.
    if (getViInfo_TVI() != 0) return -1;
    *pLoss = HdChanStat[chan].loss;
    *pVs = HdChanStat[chan].vs;
    return 0;
  }
  if (Tp2802GetLoss(chan, &loss) != 0) return -1;
  if (loss == 1) {
    // A reported loss breaks the run, so the rounds counted here have no loss between them; a
    // failed read does not clear them.
    sdStableCnt[chan] = 0;
    *pLoss = 1;
    return 0;
  }
  if (loss != 0) return -1;
  uint32_t eq = 0;
  if (Tp2802GetEqValue(chan, &eq) != 0) return -1;
  // An equaliser value of 0 is not accepted as a signal by itself: the channel counts as lost
  // until the search finds a standard and the last sampled equaliser value has been written back.
  if (eq == 0) {
    *pLoss = 1;
    uint32_t sLoss = 1;
    if (Tp2802SearchVs(chan, &vs, &sLoss) == 0) {
      uint32_t code = AdBuildCode();
      if (code == 3) return 0;
      if (EqIoctl(chan, AD_EQ_WRITE, static_cast<uint8_t>(eqLast[chan]), 0, code == 2 ? 1 : 0, nullptr) != 0) {
        printf("set soft eq failed");
        return -1;
      }
      *pLoss = 0;
      *pVs = vs;
    }
    return 0;
  }
  if (Tp2802GetVs(chan, &vs) != 0) return -1;
  *pLoss = 0;
  // The mirror of the SD branch: after more than 100 SD rounds the first TP28xx round still
  // reports the old standard.
  if (hdStableCnt[chan] > 100) {
    printf("HD chan = %d,SignalStable = %d Vs=%d to %d\n", chan, hdStableCnt[chan].load(), *pVs, vs);
    hdStableCnt[chan] = 0;
  } else {
    *pVs = vs;
  }
  ++sdStableCnt[chan];
  return 0;
}

// boardType 22: the SDI receiver's status byte on the I2C bus.
int32_t GetI2cSdiVs(uint32_t chan, uint32_t* pLoss, uint32_t* pVs, uint32_t* pRaw) {
  const ViParam& p = viParam[chan];
  // A chip index beyond the address table falls back to the first address.
  uint8_t addr = SdiI2cAddr[p.sdChipIdx < sizeof(SdiI2cAddr) ? p.sdChipIdx : 0];
  uint32_t b = 0;
  if (I2cReadReg(addr, chan % 4, &b) != 0) return -1;
  // Counts consecutive reads whose top three bits are 110: 0xC5 adds one, while 0xE5 or 0x45
  // starts again from 0.
  fpgaErrCnt[chan] = (b & 0xE0) == 0xC0 ? fpgaErrCnt[chan] + 1 : 0;
  // The eighth bad read in a row triggers a reset, and after three resets no more are made, so a
  // dead receiver is not reset for ever. The warning is printed once for all channels together.
  if (fpgaResetCnt[chan] > 2) {
    if (!g_FpgaResetWarned) printf("---chan=%d fpgaViResetCnt=%d\n", chan, fpgaResetCnt[chan]);
    g_FpgaResetWarned = true;
  } else if (fpgaErrCnt[chan] > 7) {
    FpgaViReset(chan, 0);
    ++fpgaResetCnt[chan];
    fpgaErrCnt[chan] = 0;
  }
  *pLoss = (b & 0x20) == 0;
  if (TpFormatToVs(b, pVs) != 0) {
    printf("chan %d, Not support vi resolution,i2c_data.data=%#x\n", chan, b);
    return -1;
  }
  *pRaw = b & 0xFF;
  return 0;
}

}  // namespace

// eqRun is raised last, so an idle channel is not stepped before its start state, count and window
// are ready.
void ArmEqualiser(uint32_t chan) {
  if (chan >= kViParamCnt) return;
  uint32_t code = AdBuildCode();
  eqState[chan] = code == 2 ? 2 : code == 3 ? 3 : 0;
  eqCount[chan] = 0;
  ClearEqWindow(chan, 4);
  eqRun[chan] = 1;
}

int32_t Tp2802GetVs(uint32_t chan, uint32_t* pVs) {
  const ViParam& p = viParam[chan];
  uint32_t fmt = 0;
  // This build has its own request with a three-word record; the others use the four-word one.
  if (tpBuild == 1) {
    AdTriple r{p.hdAdChip, p.hdAdChn, 0};
    if (HdIoctl(AD_GET_VS_B1, &r) != 0) return -1;
    fmt = r.value;
  } else {
    AdChipChn r{p.hdAdChip, p.hdAdChn, 0, 0};
    if (HdIoctl(AD_GET_VS, &r) != 0) return -1;
    fmt = r.value;
  }
  if (NormToVs(fmt, pVs) != 0) {
    printf("funs %s chan=%d tp2802Vs=%d error\n", "Tp2802GetVs", chan, fmt);
    return -1;
  }
  return 0;
}

int32_t Tp2802GetLoss(uint32_t chan, uint32_t* pLoss) {
  // The equaliser step comes first and its failure is only logged, so the loss is still read in
  // the same round.
  if (Tp2802AdjustEqGain(chan) != 0) printf("chan = %d Tp2802AdjustEqGain failed\n", chan);
  const ViParam& p = viParam[chan];
  AdLossReq r{p.hdAdChip, p.hdAdChn, 3, 0, Dip()->reserved[reserved_word::kAdThreshold] ? 1u : 0u};
  if (HdIoctl(AD_GET_LOSS, &r) != 0) {
    *pLoss = 1;
    return -1;
  }
  *pLoss = r.loss;
  return 0;
}

int32_t Tp2802AdjustEqGain(uint32_t chan) {
  uint32_t code = AdBuildCode();
  if (code > 3) return 0;
  // Build codes 0 and 1 give variant 0, 2 gives 1 and 3 gives 2.
  uint8_t variant = code == 2 ? 1 : code == 3 ? 2 : 0;
  // Nothing moves while the shared loss flag is set, but state and count are kept, so the pass
  // resumes where it stood when the signal returns.
  if (eqRun[chan] != 1 || LoadShared(viParam[chan].bLossSig)) return 0;
  // A non-zero threshold word replaces detection by a fixed value: 7 when the word is 2, otherwise
  // 0. One successful write completes the pass.
  if (uint32_t fixed = Dip()->reserved[reserved_word::kAdThreshold]) {
    if (EqIoctl(chan, AD_EQ_WRITE, fixed == 2 ? 7 : 0, 0, variant, nullptr) != 0) {
      printf("set soft eq failed");
      return -1;
    }
    FinishEq(chan);
    return 0;
  }
  switch (eqState[chan]) {
    // The first pass decides whether a second is needed: a last value of 3 moves on to state 1
    // with a fresh count, while 2 is taken as 0, written and finished.
    case 0:
      if (eqCount[chan] < kEqStable) return EqPassStep(chan, 3, variant, 0, "do seq detect from begain", false);
      if (eqLast[chan] > 2) {
        eqState[chan] = 1;
        eqCount[chan] = 0;
        return 0;
      }
      eqLast[chan] = 0;
      return EqWriteFinish(chan, 0, variant);
    case 1:
    // Both states run the same pass, in mode 4 or 6. A restart sends state 1 back to the first
    // pass, whereas state 2 begins itself again.
    case 2: {
      bool alt = eqState[chan] == 2;
      if (eqCount[chan] < kEqStable)
        return EqPassStep(chan, alt ? 6 : 4, variant, alt ? 2 : 0, "do heq detect from begain", false);
      return EqWriteFinish(chan, static_cast<uint8_t>(eqLast[chan]), variant);
    }
    // Only samples the chip: no mode is written, and a mode 5 answer does not restart the pass.
    case 3:
      if (eqCount[chan] < kEqStable) return EqPassStep(chan, 0, variant, 3, "", true);
      return EqWriteFinish(chan, static_cast<uint8_t>(eqLast[chan]), variant);
    // kEqDone ends up here and needs no work.
    default:
      return 0;
  }
}

int32_t Tp2802GetEqValue(uint32_t chan, uint32_t* pValue) {
  const ViParam& p = viParam[chan];
  AdChipChn r{p.hdAdChip, p.hdAdChn, 0, 0};
  if (HdIoctl(AD_GET_EQ, &r) != 0) return -1;
  *pValue = r.value;
  return 0;
}

// Tries the map's norms in order: set one, wait, and read back what the chip detects. It blocks
// the calling thread, for 400 ms on each of codes 4 and 5, and reprograms the port as it goes.
int32_t Tp2802SearchVs(uint32_t chan, uint32_t* pVs, uint32_t* pLoss) {
  const ViParam& p = viParam[chan];
  uint32_t code = AdBuildCode();
  uint32_t maxFmt = code <= 2 ? 5 : code == 3 ? 7 : 0;
  bool anyPlausible = code <= 3;
  auto trySet = [&](uint32_t f) {
    AdChipChn set{p.hdAdChip, p.hdAdChn, f, 0};
    // The result of the request is not looked at; the read after it decides.
    HdIoctl(AD_SET_PORT_NORM, &set);
  };
  auto read = [&](uint32_t f, uint32_t* pDet) {
    AdChipChn r{p.hdAdChip, p.hdAdChn, 0, f};
    int ret = HdIoctl(AD_SEARCH_VS, &r);
    *pDet = r.value;
    return ret;
  };
  for (const NormCode& row : Tp2802NormMap) {
    uint32_t f = row.code;
    bool slow = f == 4 || f == 5;
    trySet(f);
    SleepMs(slow ? 300 : 20);
    uint32_t d = 0;
    int ret = read(f, &d);
    if (slow) SleepMs(100);
    if (ret != 0) continue;
    if (d == f) {
      *pVs = row.vs;
      *pLoss = 0;
      return 0;
    }
    // The chip named another format than the one tried, so that one is tried at once. If 2 was set
    // and 3 detected, 3 is set and must be read back as 3 after 40 ms, or the loop goes on with
    // the next row.
    if (!anyPlausible || d > maxFmt) continue;
    trySet(d);
    SleepMs(40);
    uint32_t d2 = 0;
    if (read(d, &d2) == 0 && d2 == d && NormToVs(d, pVs) == 0) {
      *pLoss = 0;
      return 0;
    }
  }
  *pLoss = 1;
  return -1;
}

int32_t Tp2802EqValueUnchanged(uint32_t chan) {
  uint32_t v = 0;
  if (chan >= kViParamCnt || Tp2802GetEqValue(chan, &v) != 0) {
    printf("set soft eq failed");
    return -1;
  }
  // The older slot takes the previous reading before the new one is stored. Both start at 0, so a
  // first reading of 0 already counts as unchanged.
  g_EqPrev[chan][0] = g_EqPrev[chan][1];
  g_EqPrev[chan][1] = v;
  return g_EqPrev[chan][0] == v ? 1 : 0;
}

uint32_t TviNormOfChan(uint32_t chan) {
  const ViParam& p = viParam[chan];
  if (p.hdAdChip >= kTviChipCnt || p.hdAdChn >= 4) return kNoNorm;
  return TviChipStat[p.hdAdChip].norm[p.hdAdChn];
}

int32_t getViInfo_TVI() {
  const DspInitPara* d = Dip();
  if (HdIoctl(AD_GET_TVI_STAT, TviChipStat) != 0) {
    printf("stat is not stable so continue");
    return -1;
  }
  uint32_t n = d->encChanCnt < kViParamCnt ? d->encChanCnt : kViParamCnt;
  for (uint32_t chan = 0; chan < n; ++chan) {
    ViParam& p = viParam[chan];
    if (p.ownerChip != d->dspIdx || p.hdAdChip >= kTviChipCnt || p.hdAdChn >= 4) continue;
    const TviChipRec& rec = TviChipStat[p.hdAdChip];
    uint32_t norm = rec.norm[p.hdAdChn];
    // The TVI chip recognises these norms, so a port in mode 1 is switched to mode 0 together with
    // its pair partner: channels 4 and 5 move as one.
    if (d->bNvpDetect && (norm == 8 || norm == 9 || (norm >= 16 && norm <= 19))) {
      printf("chan:%u norm:%u\n", chan, norm);
      if (p.portMode == 1) {
        uint32_t partner = (chan & 1) ? chan - 1 : chan + 1;
        SetHdAdPortMode(chan, 0);
        if (partner < kViParamCnt) SetHdAdPortMode(partner, 0);
      }
    }
    // Tested after the switch above. Ports in mode 1 are filled in by getViInfo_NVP6124, so the
    // two functions do not overwrite each other's records.
    if (p.portMode != 0) continue;
    HdChanStatRec& s = HdChanStat[chan];
    s.camType = rec.camType[p.hdAdChn];
    s.loss = rec.loss[p.hdAdChn];
    bool found = false;
    for (const NormRow& row : Tp2823NormMap) {
      if (row.codeA == norm || row.codeB == norm) {
        s.vs = row.codeA == norm ? row.vsA : row.vsB;
        found = true;
        break;
      }
    }
    // An unknown norm is reported as a loss, and vs keeps its last known value.
    if (!found) s.loss = 1;
  }
  return 0;
}

int32_t getViInfo_NVP6124() {
  const DspInitPara* d = Dip();
  if (d->boardTypeEx != 29) return 0;
  uint32_t status[32] = {};
  uint32_t lossBits = 0;
  int fd = g_AdChip.nvpFd;
  // All three requests have to succeed before a record is touched, so a failure leaves the last
  // round's table whole.
  if (fd <= 0 || DevIoctl(fd, NVP_GET_STATUS, status) != 0 || DevIoctl(fd, NVP_GET_LOSS, &lossBits) != 0 ||
      DevIoctl(fd, 11, nullptr) != 0) {
    printf("stat is not stable so continue");
    return -1;
  }
  uint32_t n = d->encChanCnt < kViParamCnt ? d->encChanCnt : kViParamCnt;
  for (uint32_t chan = 0; chan < n; ++chan) {
    ViParam& p = viParam[chan];
    if (p.ownerChip != d->dspIdx) continue;
    uint32_t port = NvpChanOf(p);
    if (port >= 16) continue;
    // The formats start at word 16 and the losses are single bits: port 5 uses status[21] and bit
    // 5 of lossBits.
    uint32_t fmt = status[16 + port];
    uint32_t partner = (chan & 1) ? chan - 1 : chan + 1;
    // The pair moves to this chip only if the partner is already on it or has no signal, so a
    // partner with a live picture on the other chip is not cut off.
    if (d->bNvpDetect && (fmt == 1 || fmt == 2) && partner < kViParamCnt &&
        (viParam[partner].portMode == 1 || HdChanStat[partner].loss == 1)) {
      printf("chan:%u hdAdType:%u rela chan:%u hdType:%u bloss:%u\n", chan, p.portMode, partner,
             viParam[partner].portMode, HdChanStat[partner].loss);
      SetHdAdPortMode(chan, 1);
      SetHdAdPortMode(partner, 1);
    }
    if (p.portMode != 1) continue;
    HdChanStatRec& s = HdChanStat[chan];
    s.loss = (lossBits >> port) & 1;
    if (s.loss) continue;
    bool found = false;
    for (const NormCode& row : Nvp6124NormMap)
      if (row.code == fmt) {
        s.vs = row.vs;
        found = true;
        break;
      }
    if (!found) s.loss = 1;
  }
  return 0;
}

int32_t GetViChnVs(uint32_t chan, uint32_t out[2]) {
  const DspInitPara* d = Dip();
  if (chan >= d->encChanCnt || chan >= kViParamCnt) {
    printf("chan=%d encChanCnt=%d error\n", chan, d->encChanCnt);
    return -1;
  }
  ViParam& p = viParam[chan];
  if (p.ownerChip != d->dspIdx) {
    printf("pVi->dspIdx=%d g_pDspInitPara->dspIdx=%d error\n", p.ownerChip, d->dspIdx);
    return -1;
  }
  // The shared values are the starting point, so a board type without a reader simply hands them
  // back.
  uint32_t loss = LoadShared(p.bLossSig), vs = LoadShared(p.vs), raw = 0;
  bool detectWord = true;
  switch (d->boardType) {
    case 22:
      if (GetI2cSdiVs(chan, &loss, &vs, &raw) != 0) return -1;
      break;
    case 25: {
      Mv4101Status st{};
      // Four channels share a chip: channel 6 is register 2 of chip 1.
      st.startReg = static_cast<uint16_t>(chan % 4);
      int fd = chan / 4 < 8 ? g_AdChip.mv4101Fd[chan / 4] : 0;
      if (fd <= 0 || DevIoctl(fd, MV4101_GET_CHN_STATUS, &st) != 0) return -1;
      uint32_t w[6];
      // The answer is taken as plain words: word 1 is the standard and word 5 the loss flag.
      std::memcpy(w, &st, sizeof(w));
      vs = w[1];
      loss = w[5];
      break;
    }
    case 26: {
      // Taken as a success whatever the receiver answered: a failed read leaves the
      // channel's last loss flag.
      Cx25930GetLoss(chan / 4, chan % 4, &loss);
      // The standard is read only while a signal is present; without one the previous vs stays.
      if (!loss && Cx25930GetVs(chan, &vs) != 0) {
        uint32_t reg = 0;
        Cx25930ReadReg(chan / 4, 0x30C0 + 0x1000 * (chan % 4), &reg);
        printf("chan %d, Not support vi resolution,vs=%d name=%s, regVal=%#x\n", chan, vs, VideoStdOf(vs).name,
               reg & 0xFFFF);
        return -1;
      }
      break;
    }
    case 27:
    case 30:
      if (GetTpChanVs(chan, &loss, &vs) != 0) return -1;
      break;
    default:
      detectWord = false;
      break;
  }
  if (!IsValidVs(vs) && vs <= 41) vs = p.vs;  // unknown codes below the error line keep the standard
  // Without a signal a 1080 channel is given 1080P_30HZ and a 720 channel 720P_30HZ; the smaller
  // size classes keep their standard.
  if (loss) {
    if (p.sizeClass == kClass1080) vs = 14;
    else if (p.sizeClass == kClass720) vs = 7;
  }
  // Turns the 704-wide standards into their 960-wide forms, 1 into 3 and 2 into 4.
  if (p.b960H) {
    if (vs == kVsNtsc) vs = kVsWd1Ntsc;
    else if (vs == kVsPal) vs = kVsWd1Pal;
  }
  // Published after the adjustments, so readers of the word see the same result as the caller.
  // Bits 0-6 hold vs, bit 7 the loss, the raw byte starts at bit 8 and boardType at bit 24: type
  // 27, vs 14, lost and raw 0 give 0x1B00008E.
  if (detectWord)
    StoreShared(g_pDspInitPara->chanStatus[chan].word[8], (vs & 0x7F) | (loss ? 0x80u : 0) | (raw << 8) | (d->boardType << 24));
  out[0] = loss;
  out[1] = vs;
  return 0;
}

void ResetViStatusState() {
  for (uint32_t c = 0; c < kViParamCnt; ++c) {
    // Cleared first, so a poll that starts meanwhile skips the equaliser.
    eqRun[c] = 0;
    eqState[c] = 0;
    eqCount[c] = 0;
    hdStableCnt[c] = 0;
    eqLast[c] = sdStableCnt[c] = fpgaErrCnt[c] = fpgaResetCnt[c] = 0;
    g_EqPrev[c][0] = g_EqPrev[c][1] = 0;
  }
  g_FpgaResetWarned = false;
  std::memset(HdChanStat, 0, sizeof(HdChanStat));
  std::memset(TviChipStat, 0, sizeof(TviChipStat));
}
