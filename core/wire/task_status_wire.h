// The task-status table as it travels to the host on port 102.
#pragma once

#include <cstdint>

#include "core/wire/pciv_msg_head.h"

inline constexpr uint32_t kTaskStatusBlocks = 400;
inline constexpr uint32_t kTaskStatusCounters = 100;

struct TaskStatusBlock {
  uint32_t pos[kTaskStatusCounters];  // progress counters (some hold a last value)
  uint32_t inUse;
};
static_assert(sizeof(TaskStatusBlock) == 404);

inline constexpr uint32_t kTaskStatusTableBytes = kTaskStatusBlocks * sizeof(TaskStatusBlock);  // 161,600
static_assert(kTaskStatusTableBytes == 161600);

// The table goes as 40 type-20 messages: 39 of 4,064 bytes and a last one of 3,104.
inline constexpr uint32_t kTaskStatusPieces = (kTaskStatusTableBytes + kPcivMsgMaxBody - 1) / kPcivMsgMaxBody;
static_assert(kTaskStatusPieces == 40);
static_assert(kTaskStatusTableBytes - (kTaskStatusPieces - 1) * kPcivMsgMaxBody == 3104);
