// Task-status counters: progress words that threads bump at fixed points, sent to
// the host on request over port 102.
//
// Counters are plain words written by their owning threads and read without locks;
// a copy may hold counters from slightly different moments.
#pragma once

#include <cstdint>

#include "core/shared_word.h"
#include "core/wire/task_status_wire.h"

// Blocks by owner.
enum TaskBlock : uint32_t {
  kTaskBlockAudio = 0,
  kTaskBlockViDetect = 1,
  kTaskBlockCover = 2,
  kTaskBlockOsdRefresh = 3,
  kTaskBlockViOsdColour = 4,
  kTaskBlockDispatch = 5,
  kTaskBlockEncSetup = 6,
  kTaskBlockDisplay = 7,
  kTaskBlockPlayFirst = 82,
  kTaskBlockPlayLast = 85,
  kTaskBlockLink = 190,
  kTaskBlockAllChnStream = 300,
};

// Words of block 190 (the message loop and the PCIe transfer).
enum LinkTaskWord : uint32_t {
  kLinkForcedFlushes = 0,  // flushes forced by a full staging buffer
  kLinkFlushes = 1,        // windows written to a ring, whatever started the flush
  kLinkFlushRetries = 2,   // failed tries of the other flushes
  // Ring-room refusals: a count, then size, write position, read position and ring
  // length of the last one; first for a wrapped writer, then for the ring's end.
  kLinkWrapRefusals = 4,
  kLinkEndRefusals = 9,
  kLinkLoopPasses = 20,
  kLinkMsgsRead = 21,
  kLinkLastMsgType = 22,
  kLinkForcedFlushRetries = 25,  // failed tries of the forced flushes
  kLinkDmaFailures = 26,         // flushes whose DMA failed
};

// The process-wide table.
extern TaskStatusBlock g_TaskStatus[kTaskStatusBlocks];

// Clears word 0 of block 0 and marks every block in use.
void InitTaskStatus();
// Copies words 0 to 39 of block 5; 160, or -1 when `len` is below 160.
int32_t GetDispatchCounters(uint8_t* buf, uint32_t len);
// Console print of the table (cascade position 0 only; a further chip returns at once).
uint32_t printTaskStatus(uint32_t word);
// Prints every in-use block's non-zero counters from `table`.
void PrintTaskTable(const TaskStatusBlock* table);
// The thread "tskSlaveTaskStatus": answers every request on port 102 with the table.
void* tskSendTaskStatus(void*);
