/*
 * Carries out the part of a run that follows the chips' start: script steps in order, then the
 * optional task-status requests, then the hold. RunScriptAndStatus picks a handler for each step
 * and ForChips applies it to the chips the step names; the first handler that returns false ends
 * the run with -1. Waits for a chip also end when the chip's process ends or a stop signal comes.
 * Results go to the shared log and stats, and replies to task-status requests arrive through the
 * UpwardReader.
 */
#include "host/run_steps.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/pciv_msg.h"
#include "host/acked_request.h"
#include "host/cmd_split.h"
#include "host/cmd_script.h"
#include "host/display_steps.h"
#include "host/host_link.h"
#include "host/progress.h"
#include "host/real_ms.h"
#include "host/stop_signal.h"
#include "host/task_status_asm.h"

namespace {

// Waits `ms`, watching the chips and printing the progress; false as soon as one has ended.
bool Hold(const HostCtx& ctx, const std::vector<RunChip>& chips, uint32_t ms, Progress* progress) {
  const uint64_t end = RealMs() + ms;
  // The signal and the chips are checked before the time, so a hold of 0 ms still looks at each of
  // them once.
  for (;;) {
    progress->Tick();
    if (StopSignalled()) {
      ctx.log->Printf("interrupted");
      ctx.stats->AddError(0, "interrupted by a signal");
      return false;
    }
    for (const RunChip& c : chips)
      if (!ChipAlive(c.proc)) {
        ctx.log->Printf("chip %u: has ended: %s", c.id, DescribeChipExit(*c.proc).c_str());
        return false;
      }
    PeriodicScreenshots(ctx, chips);
    uint64_t now = RealMs();
    if (now >= end) return true;
    // Sleeps 20 ms at most, so that a signal or an ended chip is noticed soon; with 7 ms left it
    // sleeps just those 7.
    usleep(static_cast<useconds_t>(std::min<uint64_t>(end - now, 20) * 1000));
  }
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // The close comes first in the expression so that the file is closed even after a short write.
  // Its result counts too, because buffered bytes may fail to reach the disk only then.
  return std::fclose(f) == 0 && ok;
}

// Runs `f` on the chip with id `only`, or on all when it is 0. It stops at the first failure, so
// the chips after that one do not get the step. An id that no chip has runs nothing and yields
// true.
bool ForChips(const std::vector<RunChip>& chips, uint32_t only, const std::function<bool(const RunChip&)>& f) {
  for (const RunChip& c : chips)
    if ((only == 0 || only == c.id) && !f(c)) return false;
  return true;
}

}  // namespace

bool SendHostCmd(const HostCtx& ctx, const RunChip& chip, uint32_t line, uint32_t code, uint32_t chan, uint32_t param,
                 const std::vector<uint8_t>& data) {
  std::vector<std::vector<uint8_t>> pieces = CutHostCmd(code, chan, param, data);
  CmdRecord rec{line, code, chan, param, static_cast<uint32_t>(data.size()), static_cast<uint32_t>(pieces.size()), 0};
  ctx.log->Printf("chip %u: command %u chan %u param %u, %zu bytes in %zu piece(s)", chip.id, code, chan, param,
                  data.size(), pieces.size());
  bool ok = true;
  // The pieces go one at a time, each sent only after the one before was acknowledged; the first
  // failure ends the loop.
  for (size_t i = 0; i < pieces.size() && ok; ++i) {
    ok = AckedRequest(ctx, chip.id, PCIV_MSG_HOST_CMD, pieces[i], ctx.opts->ackTimeoutMs,
                      "command " + std::to_string(code) + " (script line " + std::to_string(line) + ") piece " +
                          std::to_string(i + 1) + " of " + std::to_string(pieces.size()),
                      [&chip] { return StopSignalled() || !ChipAlive(chip.proc); });
    if (ok) ++rec.acks;
  }
  // Recorded on failure too: a command of 3 pieces whose second got no answer shows pieces 3 and
  // acks 1.
  ctx.stats->Update(chip.id, [&](ChipStats& s) { s.commands.push_back(rec); });
  return ok;
}

// Sends one raw message and compares the outcome with what the script expects. False, which ends
// the script, is kept for a message that could not be sent or a wait that was broken off. A wrong
// outcome is filed as an error but returns true, so the next steps still run.
static bool SendLinkMsg(const HostCtx& ctx, const RunChip& chip, const ScriptStep& s) {
  // A message the chip is to refuse gets a short wait: its acknowledgement would come at once.
  constexpr int32_t kNoAckWaitMs = 300;
  const int32_t waitMs = s.expectAck ? ctx.opts->ackTimeoutMs : kNoAckWaitMs;
  AckResult r = SendAwaitAck(chip.id, s.code, s.body.data(), static_cast<uint32_t>(s.body.size()), waitMs, nullptr,
                             [&chip] { return StopSignalled() || !ChipAlive(chip.proc); });
  if (r == kAckAborted || r == kAckBadRequest) {
    ctx.stats->AddError(chip.id, "link message type " + std::to_string(s.code) + " (script line " +
                                     std::to_string(s.line) + ") could not be sent");
    return false;
  }
  const bool acked = r == kAckOk;
  ctx.log->Printf("chip %u: link message type %u, %zu bytes: %s", chip.id, s.code, s.body.size(),
                  acked ? "acknowledged" : "no acknowledgement");
  if (acked) ctx.stats->AddAck(chip.id, s.code);
  // Catches both directions: an expected acknowledgement that did not come, and one that came for
  // a message the chip was to refuse.
  if (acked != s.expectAck)
    ctx.stats->AddError(chip.id, "link message type " + std::to_string(s.code) + " (script line " +
                                     std::to_string(s.line) + ") was " + (acked ? "" : "not ") + "acknowledged");
  LinkMsgRecord rec{s.line, s.code, static_cast<uint32_t>(s.body.size()), s.expectAck, acked};
  ctx.stats->Update(chip.id, [&](ChipStats& c) { c.linkMsgs.push_back(rec); });
  return true;
}

bool RequestTaskStatus(const HostCtx& ctx, const RunChip& chip, UpwardReader* reader) {
  // Must come before the send, so that the reader is already expecting the table when the first
  // reply arrives.
  reader->ExpectTaskStatus(chip.id);
  auto req = std::make_unique<PcivMsg>();
  req->head = {chip.id, PCIV_MSG_TASK_STATUS, 0, 0};
  ctx.log->Printf("chip %u: task-status request", chip.id);
  ctx.stats->Update(chip.id, [](ChipStats& s) { s.taskStatus.requested = true; });
  if (PCIV_SendMsg(static_cast<int32_t>(chip.id), PCIV_MSGPORT_TASKSTATUS, req.get()) != 0) {
    ctx.stats->AddError(chip.id, "task-status request could not be sent");
    return false;
  }
  std::vector<uint8_t> table;
  uint32_t messages = 0, bytes = 0;
  const uint64_t end = RealMs() + static_cast<uint64_t>(ctx.opts->taskStatusTimeoutMs);
  bool done = false;
  // The reader is asked first on each pass, so a table that is complete when the time runs out
  // still counts. A timeout, an ended chip or a signal leaves `done` false, with the counts of
  // what had arrived by the last look.
  while (!(done = reader->TaskStatusDone(chip.id, &table, &messages, &bytes)) && RealMs() < end &&
         ChipAlive(chip.proc) && !StopSignalled())
    usleep(10 * 1000);
  TaskStatusResult res;
  res.requested = true;
  res.messages = messages;
  res.bytes = bytes;
  res.complete = done;
  if (done) {
    res.blocksInUse = TaskStatusBlocksInUse(table);
    res.loopMsgsRead = TaskStatusCounter(table, 190, 21);
    res.file = ctx.outDir + "/task_status_chip" + std::to_string(chip.id) + ".bin";
    // An empty name tells the summary that no file was written; the request itself still counts as
    // complete.
    if (!WriteFile(res.file, table)) res.file.clear();
    ctx.log->Printf("chip %u: task-status table complete: %u messages, %u bytes, %u blocks in use, %u messages read "
                    "by the chip's loop",
                    chip.id, messages, bytes, res.blocksInUse, res.loopMsgsRead);
  } else {
    char text[160];
    std::snprintf(text, sizeof(text), "chip %u: task-status table incomplete after %d ms: %u messages, %u bytes",
                  chip.id, ctx.opts->taskStatusTimeoutMs, messages, bytes);
    ctx.log->Printf("%s", text);
    ctx.stats->AddError(chip.id, text);
  }
  // Replaces the whole record, which is why `requested` was set again in `res`.
  ctx.stats->Update(chip.id, [&](ChipStats& s) { s.taskStatus = res; });
  return done;
}

// Appends the step's event line to the chip's board-simulator events file, which the
// chip's board simulator reads every 20 ms; true when the whole line was written.
static bool AppendBoardEvent(const HostCtx& ctx, const RunChip& chip, const ScriptStep& s) {
  const char* run = std::getenv("DSPMEDIA_RUN");
  // With DSPMEDIA_RUN unset, chip 2 gets ./board2.events.
  const std::string path = std::string(run ? run : ".") + "/board" + std::to_string(chip.id) + ".events";
  const std::string line = s.event + "\n";
  FILE* f = std::fopen(path.c_str(), "a");
  bool ok = f && std::fwrite(line.data(), 1, line.size(), f) == line.size();
  // Closing at once pushes the buffered line out to where the simulator can read it; a failed
  // close therefore means the event may not have arrived.
  if (f && std::fclose(f) != 0) ok = false;
  if (!ok) {
    char text[200];
    std::snprintf(text, sizeof(text), "script line %u: cannot append to %s", s.line, path.c_str());
    ctx.log->Printf("%s", text);
    ctx.stats->AddError(chip.id, text);
    return false;
  }
  ctx.log->Printf("chip %u: board event: %s", chip.id, s.event.c_str());
  return true;
}

int32_t RunScriptAndStatus(const HostCtx& ctx, const std::vector<RunChip>& chips, UpwardReader* reader) {
  std::vector<ScriptStep> steps;
  if (!ctx.opts->script.empty()) {
    std::string err;
    // The whole script is loaded before the first step, so a load error ends the run with nothing
    // sent to a chip.
    if (LoadCmdScript(ctx.opts->script, &steps, &err) != 0) {
      ctx.log->Printf("%s", err.c_str());
      ctx.stats->AddError(0, err);
      return -1;
    }
    ctx.log->Printf("script %s: %zu step(s)", ctx.opts->script.c_str(), steps.size());
  }
  // The progress display's expected length: the hold plus all sleeps. Sleeps of 2000 and 500 ms
  // with a hold of 1000 give 3500; time spent waiting for acknowledgements is not in it.
  uint64_t plannedMs = ctx.opts->holdMs > 0 ? static_cast<uint64_t>(ctx.opts->holdMs) : 0;
  for (const ScriptStep& s : steps)
    if (s.kind == ScriptStep::kSleep) plannedMs += s.ms;
  std::vector<uint32_t> ids;
  for (const RunChip& c : chips) ids.push_back(c.id);
  Progress progress(ctx, ids, plannedMs);
  for (const ScriptStep& s : steps) {
    bool ok = true;
    switch (s.kind) {
      case ScriptStep::kSleep:
        ok = Hold(ctx, chips, s.ms, &progress);
        break;
      case ScriptStep::kTaskStatus:
        ok = ForChips(chips, s.chip, [&](const RunChip& c) { return RequestTaskStatus(ctx, c, reader); });
        break;
      case ScriptStep::kLink:
        ok = ForChips(chips, s.chip, [&](const RunChip& c) { return SendLinkMsg(ctx, c, s); });
        break;
      case ScriptStep::kBoard:
        ok = ForChips(chips, s.chip, [&](const RunChip& c) { return AppendBoardEvent(ctx, c, s); });
        break;
      case ScriptStep::kDisplay:
        ok = ForChips(chips, s.chip, [&](const RunChip& c) { return RunDisplayStep(ctx, c, s); });
        break;
      case ScriptStep::kCmd:
        ok = ForChips(chips, s.chip, [&](const RunChip& c) {
          return SendHostCmd(ctx, c, s.line, s.code, s.chan, s.param, s.body);
        });
        break;
    }
    if (!ok) return -1;
  }
  if (ctx.opts->taskStatus &&
      !ForChips(chips, 0, [&](const RunChip& c) { return RequestTaskStatus(ctx, c, reader); }))
    return -1;
  // Goes on with the same Progress as the sleep steps, so the display covers the script and the
  // hold as one stretch.
  return Hold(ctx, chips, static_cast<uint32_t>(ctx.opts->holdMs), &progress) ? 0 : -1;
}
