// What the host saw during a run, per chip: the source of the log's counts and of
// summary.json. Written by the main thread and the upward reader, under one lock.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "core/wire/dsp_init_para.h"
#include "host/coax_msgs.h"
#include "tools/vinprobe/vin_probe.h"

struct CmdRecord {
  uint32_t line = 0;  // script line
  uint32_t code = 0, chan = 0, param = 0;
  uint32_t bytes = 0;   // body bytes
  uint32_t pieces = 0;  // type-1 pieces sent
  uint32_t acks = 0;    // acknowledgements received
};

// A raw link message of a script and what came of it.
struct LinkMsgRecord {
  uint32_t line = 0, type = 0, bytes = 0;
  bool expectAck = true, acked = false;
};

struct TaskStatusResult {
  bool requested = false;
  bool complete = false;
  uint32_t messages = 0;
  uint32_t bytes = 0;
  uint32_t blocksInUse = 0;
  uint32_t loopMsgsRead = 0;  // block 190 word 21: messages the chip's loop read
  std::string file;           // where the table was written
};

// What the host read from one transfer channel of a chip.
struct TransferChanStats {
  uint32_t windows = 0;
  uint64_t bytes = 0;
  uint32_t pieces = 0, records = 0, multiPiece = 0;
  uint32_t seqErrors = 0, badHeads = 0, markErrors = 0;
  uint32_t acks = 0, bogusAcks = 0;
  std::map<uint32_t, uint32_t> byType;  // record type -> records
};

// The probe tool's run before the chip (profile key vinprobe).
struct VinprobeRecord {
  bool ran = false;
  std::string gpioType;
  int32_t exit = -1;        // exit status; -1 when it did not exit by itself
  std::string ended;        // "exited 0", "killed by signal 15", ...
  bool countsSeen = false;  // its "adNum ..." line was there
  VinProbeCounts counts;
  std::vector<std::string> insmod;  // its insmod commands, from the shell log
};

struct ChipStats {
  uint32_t chip = 0;
  int32_t pid = -1;
  std::string log;                                          // the chip's output file
  bool startDone = false;                                   // the start sequence completed
  std::map<uint32_t, uint32_t> acksByType;                  // request type -> acknowledgements
  std::map<uint32_t, std::map<uint32_t, uint32_t>> upward;  // port -> type -> messages
  std::map<uint32_t, ChanStatusRec> chanStatus;             // the last type-8 record of each channel
  uint32_t chanStatusMsgs = 0;
  uint32_t ptsRequests = 0, ptsReplies = 0;
  std::vector<CoaxReplyMsg> coaxReplies;                    // messages 24, in order
  std::map<uint32_t, uint32_t> coaxAbility;                 // message 28: the last of each channel
  std::vector<uint32_t> adBuilds;                           // message 27
  std::vector<CmdRecord> commands;
  std::vector<LinkMsgRecord> linkMsgs;
  TaskStatusResult taskStatus;
  std::map<uint32_t, TransferChanStats> transfer;            // by transfer channel
  VinprobeRecord vinprobe;
  std::map<uint32_t, uint64_t> framesSoFar;  // video frames of each channel's main stream as they come
  std::string exit = "running";  // how the process ended
  std::vector<std::string> errors;
};

class RunStats {
 public:
  explicit RunStats(uint32_t chips);

  // Runs f(ChipStats&) under the lock; chip ids 1 to chips.
  template <class F>
  void Update(uint32_t chip, F f) {
    std::lock_guard<std::mutex> g(lock_);
    if (chip >= 1 && chip <= chips_.size()) f(chips_[chip - 1]);
  }
  void AddError(uint32_t chip, const std::string& text);  // chip 0: the run itself
  void AddAck(uint32_t chip, uint32_t requestType);
  void AddUpward(uint32_t chip, uint32_t port, uint32_t type);
  bool HasErrors();
  // A copy for the summary.
  void Snapshot(std::vector<ChipStats>* chips, std::vector<std::string>* runErrors);

 private:
  std::mutex lock_;
  std::vector<ChipStats> chips_;
  std::vector<std::string> runErrors_;
};
