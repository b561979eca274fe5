// The host command dispatcher.
//
// Lock order: the dispatcher mutex, then the channel-configuration mutex. Only the
// message-loop thread takes the dispatcher mutex; threads of the video input and the
// snapshot paths take the channel-configuration mutex alone around their own
// reconfiguration of input channels.
#pragma once

#include <cstdint>

#include "core/host_cmd_table.h"
#include "core/osal/osal.h"

// Creates nothing that is not there already (both mutexes live for the process) and
// marks task-status block 5 in use.
void InitCmdMutex();
// The mutex a handler of an input-channel command runs under; taken by other
// subsystems around their own reconfiguration of input channels.
OsalMutex& ChanCfgMutex();

// Checks `code` and `chan` against the command table and runs the handler.
int32_t SendCmdToDsp(uint32_t code, uint32_t chan, uint32_t* pParam, uint8_t* pBody);
// The same against `table` (kHostCmdCount entries), for tests.
int32_t DispatchHostCmd(const HostCmdEntry* table, uint32_t code, uint32_t chan, uint32_t* pParam, uint8_t* pBody);

// The channel check of a handler whose records have `count` entries: a channel at or
// above it (the zero channel 64 included) is logged and refused.
bool HostChanInRange(const char* func, uint32_t chan, uint32_t count);

// The number of set bits among the first encChanCnt bits of reserved word 8.
uint32_t GetChanMaskCount();
// Its value as the system start counted it.
extern uint32_t g_ChanMaskCount;

// Handler of the commands that do nothing on this chip.
int32_t HostNop(uint32_t chan, uint32_t* pParam, uint8_t* pBody);
