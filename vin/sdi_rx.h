// The HD-SDI receivers: CX25930 request wrappers, the SDI status word of each
// channel's status record, the capture rate reported for HD channels, and the
// embedded-audio query of the audio subsystem.
#pragma once

#include <cstdint>

struct SdiAudioInfo {
  uint32_t valid;
  uint32_t sampleRate;
  uint32_t sampleRateOrg;
  uint32_t validMask;
};
static_assert(sizeof(SdiAudioInfo) == 16);

int32_t Cx25930ReadReg(uint32_t chip, uint32_t reg, uint32_t* pValue);
int32_t Cx25930SetParam2(uint32_t chip, uint32_t arg, uint32_t value);
int32_t Cx25930SetParam6(uint32_t chip, uint32_t arg, uint32_t value);
int32_t Cx25930SetParam7(uint32_t chip, uint32_t arg, uint32_t value);
int32_t Cx25930GetParam8(uint32_t chip, uint32_t arg, uint32_t* pValue);
int32_t Cx25930GetLoss(uint32_t chip, uint32_t chn, uint32_t* pLoss);
int32_t Cx25930GetFormat(uint32_t chip, uint32_t chn, uint32_t* pFmt);
int32_t Cx25930SetBt1120Loopback(uint32_t chip, uint32_t inChn, uint32_t outChn, uint32_t enable);
int32_t Cx25930SetCdrLoopback(uint32_t chip, uint32_t inChn, uint32_t outChn, uint32_t enable);
int32_t Cx25930SetEqLoopback(uint32_t chip, uint32_t value, uint32_t mode, uint32_t enable);
int32_t Cx25930GetSdiAudioInfo(uint32_t chip, uint32_t chn, SdiAudioInfo* pInfo);
int32_t Cx25930GetVs(uint32_t chan, uint32_t* pVs);
uint32_t GetSdiViFps(uint32_t chan);
