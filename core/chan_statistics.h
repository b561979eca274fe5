// Statistics counters that the stream, snapshot and decoder threads increment and
// the period thread turns into the rates of the status records.
#pragma once

#include <cstdint>

// Per input channel: counters 8 to 14 (by their word position) are the ones with a
// meaning; which stream counts what is up to the threads that increment them.
struct EncChanStat {
  uint32_t word[15];
};
inline constexpr uint32_t kEncStatFirst = 8;
inline constexpr uint32_t kEncStatLast = 14;

// Per decoder channel, four counters; per camera channel, four per stream.
struct DecChanStat {
  uint32_t counter[4];
};
struct IpcChanStat {
  uint32_t mainStream[4];
  uint32_t subStream[4];
};

extern EncChanStat g_EncChanStat[32];
extern DecChanStat g_DecChanStat[32];
extern IpcChanStat g_IpcChanStat[32];

// Adds to a counter; safe against the period thread's read-and-clear.
inline void ChanStatAdd(uint32_t* pCounter, uint32_t n) { __atomic_fetch_add(pCounter, n, __ATOMIC_RELAXED); }
// Takes a counter's value and clears it in one step.
inline uint32_t ChanStatTake(uint32_t* pCounter) { return __atomic_exchange_n(pCounter, 0, __ATOMIC_RELAXED); }
