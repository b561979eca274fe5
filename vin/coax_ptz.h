// Coax PTZ: host command 236 sends PTZ bytes to an HD-TVI camera over its cable, the
// detection threads forward the cameras' replies (message 24), abilities are reported
// (message 28), background threads keep the link alive or find its frequency, and
// the chip with dspIdx 1 reports the decoder chip's build (message 27).
#pragma once

#include <atomic>
#include <cstdint>

#include "vin/ad_requests.h"

// The keepalive's seven command bytes and their sum.
extern uint8_t CoaxKeepaliveTemplate[8];
extern std::atomic<uint32_t> bCoaxThreadRun;

#pragma pack(push, 1)
struct CoaxPtzReply {  // body of message 24
  uint8_t chan;
  uint8_t reply[8];    // reply bytes 5-12
};
static_assert(sizeof(CoaxPtzReply) == 9);
struct CoaxPtzAbility {  // body of message 28
  uint8_t chan;
  uint8_t capable;
};
static_assert(sizeof(CoaxPtzAbility) == 2);
#pragma pack(pop)

inline uint8_t CoaxSum(const uint8_t* b) {
  uint32_t s = 0;
  for (int i = 0; i < 7; ++i) s += b[i];
  return static_cast<uint8_t>(s);
}

void GetCoaxPtzReply();
void PollCoaxPtzReply();
void ReportCoaxPtzAbility(uint32_t chan);
void switch_CameraMode(uint32_t chan, uint32_t mode);
int32_t sendPtzBump(uint32_t chan);
int32_t sendPtzFrqSyn(uint32_t chan);
void SendCoaxCamCfg(uint32_t chan);
// Sends the reply of `chan` upward (message 24, or the data sink on dspIdx 0).
int32_t SendCoaxReply(uint32_t chan, const CoaxReq& r);
// Forgets the per-channel exchange counters and starts every poll counter of
// PollCoaxPtzReply at `pollRounds` (tests).
void ResetCoaxPtzState(uint32_t pollRounds = 0);
// One phase of tskPtzBumpPeriod and one pass of tskPtzFreqSync (tests).
void PtzBumpPhase(uint32_t phase);
void PtzFreqSyncPass();
