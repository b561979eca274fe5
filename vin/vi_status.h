// Signal and standard of each input as the decoder chips report them: the per-family
// readers the detection threads call once a round, the TP28xx equaliser steps and
// standard search, and the chip status tables of the mixed TVI/AHD boards.
#pragma once

#include <atomic>
#include <cstdint>

#include "vin/ad_requests.h"
#include "vin/vi_param.h"

// What getViInfo_TVI and getViInfo_NVP6124 last saw of a channel.
struct HdChanStatRec {
  uint32_t loss;
  uint32_t vs;
  uint32_t awayVs;     // the real standard of a port switched away (mixed boards)
  uint32_t camType;    // low byte
  uint32_t bAway;      // set while the port is switched away
};
static_assert(sizeof(HdChanStatRec) == 20);
extern HdChanStatRec HdChanStat[kViParamCnt];
extern TviChipRec TviChipStat[kTviChipCnt];

// Equaliser state per channel; armed by the reconfiguration paths on other threads.
inline constexpr uint32_t kEqDone = 15;
inline constexpr uint32_t kEqStable = 90;
extern std::atomic<uint32_t> eqRun[kViParamCnt];
extern std::atomic<uint32_t> eqState[kViParamCnt];
extern std::atomic<uint32_t> eqCount[kViParamCnt];
extern uint32_t eqLast[kViParamCnt];
// Counted by the detection thread, cleared by the SD poller.
extern std::atomic<uint32_t> hdStableCnt[kViParamCnt];
extern uint32_t sdStableCnt[kViParamCnt];
extern uint32_t fpgaErrCnt[kViParamCnt];
extern uint32_t fpgaResetCnt[kViParamCnt];

// Arms an equaliser pass of `chan` (state from the AD build code).
void ArmEqualiser(uint32_t chan);

// {loss, vs} of `chan`; `out` holds the previous values on entry. 0, or -1 with
// `out` unchanged.
int32_t GetViChnVs(uint32_t chan, uint32_t out[2]);
int32_t Tp2802GetVs(uint32_t chan, uint32_t* pVs);
int32_t Tp2802GetLoss(uint32_t chan, uint32_t* pLoss);
int32_t Tp2802AdjustEqGain(uint32_t chan);
int32_t Tp2802GetEqValue(uint32_t chan, uint32_t* pValue);
int32_t Tp2802SearchVs(uint32_t chan, uint32_t* pVs, uint32_t* pLoss);
int32_t Tp2802EqValueUnchanged(uint32_t chan);
int32_t getViInfo_TVI();
int32_t getViInfo_NVP6124();
// The TviChipStat norm code of the channel's HD port; 255 outside the table.
uint32_t TviNormOfChan(uint32_t chan);
// Forgets every equaliser, stability and FPGA counter (tests).
void ResetViStatusState();
