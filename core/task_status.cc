/*
 * Keeps the process-wide counter table and hands it out by copy: the first words of block 5 to a
 * caller's buffer, or the whole table to the peer that asks. The sender thread loops over read,
 * copy, send in pieces and print, so what it prints is what it sent. Printing skips blocks that
 * are not marked in use, so InitTaskStatus has to run first.
 */
#include "core/task_status.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "core/osal/osal.h"
#include "core/pciv_msg.h"

TaskStatusBlock g_TaskStatus[kTaskStatusBlocks];

void InitTaskStatus() {
  // Only this counter is cleared; the others keep their values over a repeated call.
  g_TaskStatus[0].pos[0] = 0;
  for (TaskStatusBlock& b : g_TaskStatus) b.inUse = 1;
}

int32_t GetDispatchCounters(uint8_t* buf, uint32_t len) {
  constexpr uint32_t kBytes = 40 * sizeof(uint32_t);
  if (!buf || len < kBytes) return -1;
  CopySharedWords(buf, g_TaskStatus[kTaskBlockDispatch].pos, kBytes / sizeof(uint32_t));
  return static_cast<int32_t>(kBytes);
}

void PrintTaskTable(const TaskStatusBlock* table) {
  for (uint32_t t = 0; t < kTaskStatusBlocks; ++t) {
    if (!table[t].inUse) continue;
    printf("*****   task %u   *****\n", t);
    for (uint32_t p = 0; p < kTaskStatusCounters; ++p)
      if (table[t].pos[p]) printf(" pos: %2u, count: %u\n", p, table[t].pos[p]);
  }
}

void* tskSendTaskStatus(void*) {
  std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[kTaskStatusTableBytes]);
  SetThreadName("tskSlaveTaskStatus", 0);
  if (!copy) {
    // Without its copy buffer the thread has nothing it could send.
    printf("[tskSendTaskStatus] malloc error!!\n");
    return nullptr;
  }
  auto msg = std::make_unique<PcivMsg>();
  for (;;) {
    if (PCIV_ReadMsg(0, PCIV_MSGPORT_TASKSTATUS, msg.get()) != 0) {
      // Without the pause a failing read would spin; a request that arrives now waits up to two
      // seconds.
      sleep(2);
      continue;
    }
    // Word by word: the owning threads keep bumping their counters meanwhile.
    CopySharedWords(copy.get(), &g_TaskStatus[0].pos[0], kTaskStatusTableBytes / sizeof(uint32_t));
    // With 4,064-byte bodies the 161,600 bytes go out as 39 full pieces and a last one of 3,104.
    for (uint32_t off = 0; off < kTaskStatusTableBytes; off += kPcivMsgMaxBody) {
      uint32_t len = kTaskStatusTableBytes - off < kPcivMsgMaxBody ? kTaskStatusTableBytes - off : kPcivMsgMaxBody;
      msg->head = {0, PCIV_MSG_TASK_STATUS, len, 0};
      std::memcpy(msg->body, copy.get() + off, len);
      PCIV_SendMsg(0, PCIV_MSGPORT_TASKSTATUS, msg.get());
    }
    PrintTaskTable(reinterpret_cast<const TaskStatusBlock*>(copy.get()));
  }
  return nullptr;
}
