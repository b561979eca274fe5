// The dspmedia processes of a run: started with the run folder and their chip id in
// the environment and their output in a file of their own, watched, and stopped.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct ChipProc {
  uint32_t chip = 0;
  pid_t pid = -1;
  bool ended = false;
  int status = 0;  // waitpid status once ended
};

// Starts `program` as chip `chip` of the run in `runDir`, its standard output and
// error into `logPath`. 0, or -1 with `err`.
int32_t SpawnChip(const std::string& program, const std::string& runDir, uint32_t chip, const std::string& logPath,
                  ChipProc* out, std::string* err);
// The same for any program of the run, with `args` after its name.
int32_t SpawnProgram(const std::string& program, const std::vector<std::string>& args, const std::string& runDir,
                     uint32_t chip, const std::string& logPath, ChipProc* out, std::string* err);
// Waits up to timeoutMs for the process to end, then stops it (StopChip). True when
// it ended by itself.
bool WaitChipProc(ChipProc* p, int32_t timeoutMs, int32_t graceMs);
// True while the process runs; collects its status once it has ended.
bool ChipAlive(ChipProc* p);
// "running", "exited 0", "killed by signal 9", ...
std::string DescribeChipExit(const ChipProc& p);
// SIGTERM, then SIGKILL when it has not ended after graceMs.
void StopChip(ChipProc* p, int32_t graceMs);
