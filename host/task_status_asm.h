// Reassembly of the task-status table from its type-20 pieces on port 102.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/wire/task_status_wire.h"

class TaskStatusAssembler {
 public:
  enum Result { kMore, kComplete, kOverrun, kIdle };

  // Expects a new table (drops what was gathered).
  void Begin();
  // Adds the body of one type-20 message; kOverrun when it would pass the table's
  // end (the piece is dropped), kIdle when no table is expected.
  Result Add(const uint8_t* body, uint32_t len);
  bool Complete() const { return bytes_ == kTaskStatusTableBytes; }
  bool Expecting() const { return expecting_; }
  uint32_t Messages() const { return messages_; }
  uint32_t Bytes() const { return bytes_; }
  const std::vector<uint8_t>& Table() const { return table_; }

 private:
  std::vector<uint8_t> table_;
  uint32_t bytes_ = 0, messages_ = 0;
  bool expecting_ = false;
};

// Blocks whose in-use flag is set, and one counter, from a complete table.
uint32_t TaskStatusBlocksInUse(const std::vector<uint8_t>& table);
uint32_t TaskStatusCounter(const std::vector<uint8_t>& table, uint32_t block, uint32_t pos);
