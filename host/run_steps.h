// The part of a run after the chips' start: the command script, the task-status
// requests and the hold time, each step on every chip it names.
#pragma once

#include <cstdint>
#include <vector>

#include "host/chip_proc.h"
#include "host/host_ctx.h"
#include "host/upward_reader.h"

struct RunChip {
  uint32_t id;
  ChipProc* proc;
};

// Sends one host command to `chip` in pieces, each acknowledged; true when all were.
bool SendHostCmd(const HostCtx& ctx, const RunChip& chip, uint32_t line, uint32_t code, uint32_t chan, uint32_t param,
                 const std::vector<uint8_t>& data);
// Asks `chip` for its task-status table and waits for all of it; true when complete.
bool RequestTaskStatus(const HostCtx& ctx, const RunChip& chip, UpwardReader* reader);
// Script, --task-status, hold. 0, or -1 when a chip stopped answering or ended.
int32_t RunScriptAndStatus(const HostCtx& ctx, const std::vector<RunChip>& chips, UpwardReader* reader);
