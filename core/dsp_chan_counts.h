// The channel counts this chip serves, copied from DspInitPara by the system start
// (after clamping them to the arrays they index), and the decoder indexes derived
// from them.
#pragma once

#include <cstdint>

struct DspChanCounts {
  uint32_t encChanCnt;   // input channels, at most kMaxEncChan
  uint32_t decChanCnt;   // decoder channels, at most kMaxDecChan
  uint32_t IpcChanCnt;   // network-camera channels, at most kMaxIpcChan
  uint32_t dispChanCnt;  // display channels, at most kMaxDispChan
};

inline constexpr uint32_t kMaxEncChan = 32;
inline constexpr uint32_t kMaxDecChan = 32;
inline constexpr uint32_t kMaxIpcChan = 32;
inline constexpr uint32_t kMaxDispChan = 8;
inline constexpr uint32_t kMaxDspIdx = 4;      // cascade positions 0 to 4
inline constexpr uint32_t kZeroChan = 64;      // the zero channel of input-channel commands
inline constexpr uint32_t kIpcEncRecFirst = 72;  // first encode record of the camera channels
inline constexpr uint32_t kIpcDecFirst = 32;     // first decoder index of the camera streams

extern DspChanCounts g_DspChanCnt;

// Decoder indexes after the camera streams.
inline uint32_t ZeroChanDecIdx(uint32_t ipcChanCnt) { return 2 * ipcChanCnt + 32; }
inline uint32_t ReverseDecIdx(uint32_t ipcChanCnt) { return 2 * ipcChanCnt + 33; }
inline uint32_t ExtraIpcDecIdx(uint32_t ipcChanCnt) { return 2 * ipcChanCnt + 34; }
