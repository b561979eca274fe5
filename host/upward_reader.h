// The reader of everything the chips send up: port 101 (unsolicited status and the
// PTS requests, which it answers), port 102 (task-status tables) and the window
// notices of the transfer channels. One thread for all chips.
#pragma once

#include <semaphore.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "core/wire/pciv_msg_head.h"
#include "host/host_ctx.h"
#include "host/task_status_asm.h"

// The reply to a PTS request: type 19 with the host's PTS (8 bytes, microseconds).
void BuildPtsReply(uint32_t chip, uint64_t pts, PcivMsg* out);

class UpwardReader {
 public:
  UpwardReader(const HostCtx& ctx, std::vector<uint32_t> chips);
  ~UpwardReader() { Stop(); }
  UpwardReader(const UpwardReader&) = delete;
  UpwardReader& operator=(const UpwardReader&) = delete;

  int32_t Start();
  void Stop();

  // Task status of chip `chip`: arm the assembler before the request, then poll.
  void ExpectTaskStatus(uint32_t chip);
  // True once the whole table has come; `table` gets it.
  bool TaskStatusDone(uint32_t chip, std::vector<uint8_t>* table, uint32_t* messages, uint32_t* bytes);

  // Handles one message read from `port` of chip `chip` (the thread's work, open to tests).
  void Handle(uint32_t chip, uint32_t port, const PcivMsg& msg);

 private:
  static void* Thread(void* self);
  void Run();
  bool PollChip(uint32_t chip, PcivMsg* msg);
  void ChanStatus(uint32_t chip, const PcivMsg& msg);
  void CoaxReport(uint32_t chip, const PcivMsg& msg);
  void PtsRequest(uint32_t chip);
  void TaskStatusPiece(uint32_t chip, const PcivMsg& msg);

  HostCtx ctx_;
  std::vector<uint32_t> chips_;
  std::mutex lock_;  // the assemblers
  std::map<uint32_t, TaskStatusAssembler> tables_;
  std::atomic<bool> stop_{false};
  bool running_ = false;
  sem_t done_{};
};
