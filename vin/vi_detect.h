// The signal-detection threads that the decoder-chip start-up starts, and the
// classification of the mixed boards' chip ports.
#pragma once

#include <atomic>
#include <cstdint>

#include "vin/vi_param.h"

void* tskVideoDetect(void*);
void* tskVideoERRDetect(void*);
void* tskVideoDetectSd(void*);
void* tskVideoDetectMix(void*);

// Set by tskVideoERRDetect when a VI channel stops delivering; the next detection
// round reconfigures the channel and clears it.
extern std::atomic<uint32_t> bForceViChange[kViParamCnt];

// Per HD chip of the mixed boards: the multiplexing word, last round's word and a
// change flag; per channel the loss-change and reconfiguration flags.
inline constexpr uint32_t kNormChips = 4;
struct NormStatRec {
  uint32_t chipWord[kNormChips];
  uint32_t prevWord[kNormChips];
  uint32_t chipChanged[kNormChips];
};
extern NormStatRec NormStat;
// The words as the start-up leaves the chips: on the TVI boards (viType 46-48) every
// VI device starts with its fixed two-input pairs (0x10000), so a board whose inputs
// keep that mix sees no change; elsewhere 0.
void InitNormStat(uint32_t viType);

// One round of classification; 0, or -1 when a channel reported a standard outside
// the handled set. `lossChange` and `reconfig` are per channel.
int32_t do_Norm_Statistics(NormStatRec* normStat, uint32_t* prevNormStat, uint32_t* lossChange, uint32_t* reconfig,
                           uint32_t* chipModeChange);
// One pass of each thread's loop body (tests drive them without the threads).
void VideoDetectRound();
void VideoDetectSdRound();
void VideoDetectMixRound();
// One step of tskVideoERRDetect on `chan`; the milliseconds to wait before the next
// step: 10 after a frame came, 0 after a failure (the next channel is tried at once).
uint32_t VideoErrDetectStep(uint32_t chan);
