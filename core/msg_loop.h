// Program entry of the link and the message loop on port 100.
#pragma once

#include <cstdint>
#include <memory>

#include "core/wire/dsp_init_para.h"
#include "core/wire/pciv_msg_head.h"

inline constexpr uint32_t kCmdAssemblyBufLen = 256000;

using MsgLoopDispatch = int32_t (*)(uint32_t code, uint32_t chan, uint32_t* pParam, uint8_t* pBody);
using MsgLoopStart = int32_t (*)(DspInitPara* pInitPara);
using MsgLoopOpenPorts = int32_t (*)(const PcivMsg* msg);
using MsgLoopInitSender = int32_t (*)(const PcivTransSetup* setup);

// What the message loop keeps between messages.
struct MsgLoopState {
  MsgLoopDispatch dispatch = nullptr;  // the dispatcher (SendCmdToDsp once MsgLoopInit ran)
  MsgLoopStart start = nullptr;        // the system start (InitDsp without a data sink)
  // Types 2 and 5 connect ports and start sender threads; tests and fuzzing put in
  // their own (PcivOpenTransPorts and PCIV_Trans_InitSender once MsgLoopInit ran).
  MsgLoopOpenPorts openPorts = nullptr;
  MsgLoopInitSender initSender = nullptr;
  std::unique_ptr<uint8_t[]> cmdBuf;   // command assembly, kCmdAssemblyBufLen bytes
  uint32_t cmdCount = 0;
  uint32_t cmdCode = 0;                // code and channel of the bytes held
  uint32_t cmdChan = 0;
  std::unique_ptr<uint8_t[]> initBuf;  // SlaveInitPara receive buffer
  uint32_t initCount = 0;
  bool initDone = false;
  uint32_t pendingWaitStart = 0;       // type-4 requests waiting for the ready flag
  uint32_t senderSetUp[kTransChanCnt] = {};
};

// Sets up the link to the host (chipRole non-zero: this chip is a further chip) and
// starts the message loop and the task-status thread.
int32_t InitPciv(int32_t chipRole);
// Sends an empty type-19 acknowledgement to the host on port 100.
int32_t SendAckToMaster();
// The thread "SlaveProPcivMsg".
void* tskSlaveProcessPcivMsg(void*);

// Allocates the loop's buffers and sets the dispatcher, the system start and the
// type-2 and type-5 handlers;
// false when memory is short.
bool MsgLoopInit(MsgLoopState* st);
// Back to the state of a loop that has read nothing: no bytes held, no parameter
// block, no wait request, no channel set up (the buffers and hooks stay).
void MsgLoopReset(MsgLoopState* st);
// Handles one message read from the host on port 100.
void MsgLoopHandle(MsgLoopState* st, PcivMsg* msg);
