/*
 * Runs one thread that polls the upward ports of all chips, logs and counts each message and
 * passes it to the handler for its port and type. Results go to the shared run statistics, except
 * the task-status table, which is gathered per chip in tables_ under lock_ because other threads
 * ask for it. For a table, the caller first calls ExpectTaskStatus and then polls TaskStatusDone.
 * Time requests are answered straight from the reader thread. Start and Stop bracket the thread's
 * life.
 */
#include "host/upward_reader.h"

#include <unistd.h>

#include <cstring>
#include <memory>

#include "core/osal/osal.h"
#include "core/pciv_msg.h"
#include "core/wire/le.h"
#include "host/chan_status.h"
#include "host/coax_msgs.h"
#include "platform/clock.h"

namespace {
constexpr int32_t kReaderPrio = 60;
constexpr int32_t kReaderStack = 65536;
constexpr uint32_t kIdleSleepUs = 2000;
}  // namespace

// The 8 matches the body, a single 64-bit little-endian time.
void BuildPtsReply(uint32_t chip, uint64_t pts, PcivMsg* out) {
  out->head = {chip, PCIV_MSG_ACK, 8, 0};
  wire::WrLe64(out->body, pts);
}

UpwardReader::UpwardReader(const HostCtx& ctx, std::vector<uint32_t> chips) : ctx_(ctx), chips_(std::move(chips)) {
  // The lookup creates an empty assembler for each chip, so the later lookups of these chips only
  // find entries and do not change the map.
  for (uint32_t c : chips_) tables_[c];
}

int32_t UpwardReader::Start() {
  if (running_) return 0;
  stop_ = false;
  // The semaphore has to exist before the thread does, since the thread posts it on its way out.
  // If the thread cannot be created it is destroyed again, and Start may be tried anew.
  sem_init(&done_, 0, 0);
  if (OSAL_TaskCreate(nullptr, kReaderPrio, kReaderStack, &UpwardReader::Thread, 1, this) != 0) {
    sem_destroy(&done_);
    return -1;
  }
  running_ = true;
  return 0;
}

void UpwardReader::Stop() {
  if (!running_) return;
  // The flag is looked at between passes, so a pass under way is finished first. After the wait
  // Run has left its loop, and no message is handled once Stop has returned.
  stop_ = true;
  sem_wait(&done_);
  sem_destroy(&done_);
  running_ = false;
}

void* UpwardReader::Thread(void* self) {
  SetThreadName("hostUpward", 0);
  static_cast<UpwardReader*>(self)->Run();
  return nullptr;
}

void UpwardReader::Run() {
  // This one buffer serves every read of the thread, so a handler must copy what it wants to keep.
  auto msg = std::make_unique<PcivMsg>();
  while (!stop_) {
    bool any = false;
    // |= polls every chip on each pass; a short-circuit || would skip the chips after the first
    // busy one.
    for (uint32_t chip : chips_) any |= PollChip(chip, msg.get());
    if (!any) usleep(kIdleSleepUs);
  }
  sem_post(&done_);
}

// Reads what waits on the chip's upward ports; true when anything came.
bool UpwardReader::PollChip(uint32_t chip, PcivMsg* msg) {
  // The notice ports of the transfer channels belong to the ring reader.
  static constexpr uint32_t kPorts[] = {PCIV_MSGPORT_REPORT, PCIV_MSGPORT_TASKSTATUS};
  bool any = false;
  for (uint32_t port : kPorts) {
    // A few messages per port and pass, so that one busy port does not starve the others.
    for (int n = 0; n < 64; ++n) {
      // Any non-zero result ends this port's turn until the next pass.
      if (PCIV_ReadMsg(static_cast<int32_t>(chip), static_cast<int32_t>(port), msg) != 0) break;
      any = true;
      Handle(chip, port, *msg);
    }
  }
  return any;
}

void UpwardReader::Handle(uint32_t chip, uint32_t port, const PcivMsg& msg) {
  const uint32_t type = msg.head.MsgType;
  // Counting comes before the type is looked at, so messages that are dropped later show up in the
  // summary too.
  ctx_.stats->AddUpward(chip, port, type);
  if (port == PCIV_MSGPORT_REPORT) {
    switch (type) {
      case PCIV_MSG_CHAN_STATUS:
        ChanStatus(chip, msg);
        return;
      case PCIV_MSG_GET_PTS:
        PtsRequest(chip);
        return;
      case PCIV_MSG_COAX_REPLY:
      case PCIV_MSG_BOARD_BUILD:
      case PCIV_MSG_COAX_ABILITY:
        CoaxReport(chip, msg);
        return;
      default:
        ctx_.log->Printf("chip %u: port 101 type %u, %u bytes", chip, type, msg.head.MsgLen);
        return;
    }
  }
  if (port == PCIV_MSGPORT_TASKSTATUS) {
    TaskStatusPiece(chip, msg);
    return;
  }
  if (type == PCIV_MSG_WINDOW && msg.head.MsgLen >= sizeof(PcivWindow)) {
    ctx_.log->Printf("chip %u: window notice on port %u: %u to %u, sequence %u", chip, port, wire::RdLe32(msg.body),
                     wire::RdLe32(msg.body + 4), wire::RdLe32(msg.body + 8));
    return;
  }
  ctx_.log->Printf("chip %u: port %u type %u, %u bytes, dropped", chip, port, type, msg.head.MsgLen);
}

void UpwardReader::ChanStatus(uint32_t chip, const PcivMsg& msg) {
  ChanStatusMsg st;
  std::string err;
  if (DecodeChanStatus(msg.body, msg.head.MsgLen, &st, &err) != 0) {
    ctx_.log->Printf("chip %u: %s, dropped", chip, err.c_str());
    ctx_.stats->AddError(chip, "type 8: " + err);
    return;
  }
  for (uint32_t i = 0; i < st.recs.size(); ++i)
    ctx_.log->Printf("chip %u: status %s", chip, DescribeChanStatus(st.first + i, st.recs[i]).c_str());
  // A message covers consecutive channels: with first 4 and three records it sets channels 4, 5
  // and 6. A newer record replaces the older one, while chanStatusMsgs counts messages, not
  // records.
  ctx_.stats->Update(chip, [&](ChipStats& c) {
    ++c.chanStatusMsgs;
    for (uint32_t i = 0; i < st.recs.size(); ++i) c.chanStatus[st.first + i] = st.recs[i];
  });
}

void UpwardReader::CoaxReport(uint32_t chip, const PcivMsg& msg) {
  const uint32_t type = msg.head.MsgType;
  const uint32_t len = msg.head.MsgLen;
  std::string err;
  CoaxReplyMsg reply;
  CoaxAbilityMsg ability;
  uint32_t build = 0;
  // Three decoders share one failure path. The last branch takes whatever is left, which is right
  // only while Handle passes just these three types; a further type needs its own branch here and
  // below.
  int32_t r = type == PCIV_MSG_COAX_REPLY   ? DecodeCoaxReply(msg.body, len, &reply, &err)
              : type == PCIV_MSG_BOARD_BUILD ? DecodeAdBuild(msg.body, len, &build, &err)
                                             : DecodeCoaxAbility(msg.body, len, &ability, &err);
  if (r != 0) {
    ctx_.log->Printf("chip %u: type %u: %s, dropped", chip, type, err.c_str());
    ctx_.stats->AddError(chip, "type " + std::to_string(type) + ": " + err);
    return;
  }
  if (type == PCIV_MSG_COAX_REPLY) {
    ctx_.log->Printf("chip %u: coax reply %s", chip, DescribeCoaxReply(reply).c_str());
    // Replies and builds are appended, so repeats stay visible, while an ability report replaces
    // the channel's earlier one.
    ctx_.stats->Update(chip, [&](ChipStats& c) { c.coaxReplies.push_back(reply); });
  } else if (type == PCIV_MSG_BOARD_BUILD) {
    ctx_.log->Printf("chip %u: AD build %u", chip, build);
    ctx_.stats->Update(chip, [&](ChipStats& c) { c.adBuilds.push_back(build); });
  } else {
    ctx_.log->Printf("chip %u: coax ability chan %u: %u", chip, ability.chan, ability.capable);
    ctx_.stats->Update(chip, [&](ChipStats& c) { c.coaxAbility[ability.chan] = ability.capable; });
  }
}

void UpwardReader::PtsRequest(uint32_t chip) {
  auto reply = std::make_unique<PcivMsg>();
  // The time is taken just before the send, and the logging is left until after it, so that the
  // value is as fresh as possible when it goes out.
  uint64_t pts = plat::MonotonicUs();
  BuildPtsReply(chip, pts, reply.get());
  bool sent = PCIV_SendMsg(static_cast<int32_t>(chip), PCIV_MSGPORT_REPORT, reply.get()) == 0;
  ctx_.stats->Update(chip, [&](ChipStats& c) {
    // A request counts even when the reply fails, so the difference between the two counters is
    // the number of failed sends.
    ++c.ptsRequests;
    if (sent) ++c.ptsReplies;
  });
  ctx_.log->Printf("chip %u: PTS request answered with %llu us%s", chip, static_cast<unsigned long long>(pts),
                   sent ? "" : " (send failed)");
  if (!sent) ctx_.stats->AddError(chip, "PTS reply could not be sent");
}

void UpwardReader::TaskStatusPiece(uint32_t chip, const PcivMsg& msg) {
  if (msg.head.MsgType != PCIV_MSG_TASK_STATUS) {
    ctx_.log->Printf("chip %u: port 102 type %u, dropped", chip, msg.head.MsgType);
    return;
  }
  TaskStatusAssembler::Result r;
  {
    // The lock covers only the copy into the table, and logging happens outside it, so a caller
    // asking for progress does not wait for the log.
    std::lock_guard<std::mutex> g(lock_);
    r = tables_[chip].Add(msg.body, msg.head.MsgLen);
  }
  if (r == TaskStatusAssembler::kIdle) {
    // Only dropped pieces are handled here. A completed table needs no signal, as TaskStatusDone
    // finds it by polling.
    ctx_.log->Printf("chip %u: task-status piece of %u bytes nobody asked for, dropped", chip, msg.head.MsgLen);
  } else if (r == TaskStatusAssembler::kOverrun) {
    ctx_.log->Printf("chip %u: task-status piece of %u bytes runs past the table, dropped", chip, msg.head.MsgLen);
    ctx_.stats->AddError(chip, "task-status pieces run past the 161,600-byte table");
  }
}

// Has to be called before the chip is asked for its table: pieces that arrive earlier are dropped
// as unexpected, and a call midway throws away what was gathered.
void UpwardReader::ExpectTaskStatus(uint32_t chip) {
  std::lock_guard<std::mutex> g(lock_);
  tables_[chip].Begin();
}

bool UpwardReader::TaskStatusDone(uint32_t chip, std::vector<uint8_t>* table, uint32_t* messages, uint32_t* bytes) {
  std::lock_guard<std::mutex> g(lock_);
  const TaskStatusAssembler& a = tables_[chip];
  // Progress is reported even when the answer is false, so a caller that gives up can say how far
  // the table got. Each pointer may be null. The table is copied under the lock, so a later
  // request does not change the caller's copy.
  if (messages) *messages = a.Messages();
  if (bytes) *bytes = a.Bytes();
  if (!a.Complete()) return false;
  if (table) *table = a.Table();
  return true;
}
