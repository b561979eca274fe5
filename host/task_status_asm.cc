/*
 * Joins the pieces in order of arrival, as a piece carries no position of its own: Begin opens a
 * table, Add appends until it is exactly full, and the result stays readable until the next Begin.
 */
#include "host/task_status_asm.h"

#include <cstring>

#include "core/wire/le.h"

void TaskStatusAssembler::Begin() {
  table_.assign(kTaskStatusTableBytes, 0);
  bytes_ = messages_ = 0;
  expecting_ = true;
}

TaskStatusAssembler::Result TaskStatusAssembler::Add(const uint8_t* body, uint32_t len) {
  if (!expecting_) return kIdle;
  // bytes_ never exceeds the table, so this subtraction cannot wrap, whereas bytes_ + len could.
  if (len > kTaskStatusTableBytes - bytes_) return kOverrun;
  std::memcpy(table_.data() + bytes_, body, len);
  bytes_ += len;
  ++messages_;
  if (!Complete()) return kMore;
  expecting_ = false;
  return kComplete;
}

uint32_t TaskStatusCounter(const std::vector<uint8_t>& table, uint32_t block, uint32_t pos) {
  // `pos` may equal the counter count, because that word is the block's in-use flag.
  if (table.size() < kTaskStatusTableBytes || block >= kTaskStatusBlocks || pos > kTaskStatusCounters) return 0;
  return wire::RdLe32(table.data() + block * sizeof(TaskStatusBlock) + 4 * pos);
}

uint32_t TaskStatusBlocksInUse(const std::vector<uint8_t>& table) {
  uint32_t n = 0;
  for (uint32_t b = 0; b < kTaskStatusBlocks; ++b)
    if (TaskStatusCounter(table, b, kTaskStatusCounters)) ++n;  // the flag follows the 100 counters
  return n;
}
