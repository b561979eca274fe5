// The period thread "dspPeriod": per-channel rate statistics every 4 seconds and,
// on a further chip of a cascade, the PTS kept in step with the host every 60.
#pragma once

#include <sys/time.h>

#include <cstdint>

void* tskDspPeriod(void*);

// Turns the statistics counters into the status records' rates and, on a further
// chip, sends the records to the host.
void UpdateChanStatistics();
// The same over `tenths` tenths of a second since the last round.
void UpdateChanStatisticsOver(uint32_t tenths);
// One PTS synchronisation round against the host (further chips of cascades only).
void SyncPtsFromMaster(uint32_t force);

// Per-second rate of `count` over `tenths` tenths of a second, rounded.
uint32_t StatRate(uint64_t count, uint32_t tenths);
// The PTS to set from the host's PTS and the round trip, or false to leave the PTS.
bool PtsSyncTarget(uint64_t masterPts, uint64_t roundTripUs, uint32_t force, uint64_t* pPts);
// Elapsed tenths of a second between two times of day.
uint32_t ElapsedTenths(const timeval& from, const timeval& to);
