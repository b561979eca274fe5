// The paths of cascade position 0 towards the further chips: their links, the
// initialisation parameters, the transfer-channel set-ups, the PTS base, command
// forwarding and the reader of their upward messages.
#pragma once

#include <cstdint>

#include "core/host_data.h"
#include "core/pciv_receiver.h"
#include "core/wire/dsp_init_para.h"
#include "core/wire/pciv_msg_head.h"

inline constexpr int32_t kMaxRemoteChips = 36;

// The further chips that position 0 drives; chip k of the list is position k + 1.
// `main` starts this program as a further chip, so the list stays empty.
struct RemoteChips {
  int32_t count;
  int32_t ids[kMaxRemoteChips];
};
extern RemoteChips g_RemoteChips;

// The data sink of position 0, stored by the system start; this program installs
// none, and every caller checks for one first.
extern HostDataCallback g_HostDataCallback;

// Per further chip, the receivers of its four transfer channels.
extern PcivTransReceiver* g_PcivReceivers[kMaxRemoteChips][kTransChanCnt];

// The position-0 form of InitPciv: reads the further chips, waits for each, connects
// its ports 100 to 102 and sends it the transfer-port table. 0 or the failure.
int32_t InitPcivMaster();
// The position-0 form of InitPciTrans: the rings and receivers of every further
// chip, their type-5 set-ups, and the reader thread.
int32_t InitPciTransMaster();
// Transfer port numbers handed out one after another from `first`; -1 above 228.
void SetTransPortBase(int32_t first);
int32_t AllocTransPort();

// Forwards one host command to the further chip `chipIndex`; returns 0.
int32_t ForwardCmdToSlave(int32_t chipIndex, uint32_t code, uint32_t chan, uint32_t* pParam, uint8_t* pBody);
// Sends the packed initialisation parameters to the further chip `chipIndex`.
int32_t SendInitParaToSlave(int32_t chipIndex, const uint8_t* pSlaveInitPara);
// Sends every further chip the PTS base (link message 17).
int32_t SyncPtsToSlaves(uint32_t force);

// The reader thread "MasterProPcivMsg" of the further chips' port 101.
void* tskMasterProcessPcivMsg(void*);
// Handles one upward message of further chip `chipIndex` (the thread's work).
void MasterHandleSlaveMsg(int32_t chipIndex, const PcivMsg* msg);

// The pieces a forwarded command goes in: `bytes` of body, each piece at most
// kHostCmdPieceMaxData bytes, at least one piece.
struct ForwardPlan {
  bool forward;    // false: the command stays on this chip
  uint32_t bytes;  // body bytes sent
  uint32_t pieces;
  bool wait;       // each piece waits for the further chip's acknowledgement
};
// What ForwardCmdToSlave does with a command for further chip `chipIndex`.
ForwardPlan PlanForward(int32_t chipIndex, uint32_t code, uint32_t chan, const uint32_t* pParam, bool haveBody);
