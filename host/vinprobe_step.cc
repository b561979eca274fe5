/*
 * Runs the probe tool for one chip and turns what it left in two logs into a stats record. The
 * tool's own output gives the decoder counts, the run folder's shell log the insmod commands. The
 * shell log is read both before and after the run, so the first read must come before the spawn. A
 * failed start ends up in the record instead of being returned.
 */
#include "host/vinprobe_step.h"

#include <sys/wait.h>

#include <cstdio>
#include <sstream>

#include "host/chip_proc.h"
#include "host/text_util.h"

namespace {

std::string ShellLogPath(const std::string& runDir, uint32_t chip) {
  return runDir + "/chip" + std::to_string(chip) + ".shell.log";
}

}  // namespace

std::string VinprobePath(const HostEmuOptions& opts) {
  return opts.vinprobe.empty() ? DirOf(opts.dspmedia) + "/vinprobe" : opts.vinprobe;
}

bool ParseAdNumLine(const std::string& output, VinProbeCounts* out) {
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    VinProbeCounts n;
    char end = 0;
    // The trailing %c catches leftovers: a complete line converts 4 items, one ending in "tw2964:4
    // more" converts 5, and one cut off after tp2823 only 3.
    if (std::sscanf(line.c_str(), "adNum tp2802:%u,tp2806:%u,tp2823:%u,tw2964:%u%c", &n.tp2802, &n.tp2806,
                    &n.tp2823, &n.tw2964, &end) == 4) {
      *out = n;
      return true;
    }
  }
  return false;
}

std::vector<std::string> InsmodLines(const std::string& shellLog) {
  std::vector<std::string> out;
  std::istringstream lines(shellLog);
  std::string line;
  while (std::getline(lines, line))
    if (line.rfind("insmod ", 0) == 0) out.push_back(line);
  return out;
}

void RunVinprobeStep(const HostCtx& ctx, uint32_t chip, const std::string& gpioType, const std::string& runDir) {
  const std::string tool = VinprobePath(*ctx.opts);
  const std::string logPath = ctx.outDir + "/chip" + std::to_string(chip) + ".vinprobe.log";
  // The shell log may hold lines already (a reused run folder): only the new ones count.
  std::string before;
  ReadWholeFile(ShellLogPath(runDir, chip), &before);
  VinprobeRecord rec;
  rec.ran = true;
  rec.gpioType = gpioType;
  ChipProc proc;
  std::string err;
  if (SpawnProgram(tool, {gpioType}, runDir, chip, logPath, &proc, &err) != 0) {
    rec.ended = err;
  } else {
    if (!WaitChipProc(&proc, kVinprobeTimeoutMs, 1000))
      ctx.log->Printf("chip %u: %s did not end within %d ms", chip, tool.c_str(), kVinprobeTimeoutMs);
    rec.ended = DescribeChipExit(proc);
    // A tool that was killed by a signal or has not ended has no exit code, so rec.exit keeps its
    // default.
    if (proc.ended && WIFEXITED(proc.status)) rec.exit = WEXITSTATUS(proc.status);
  }
  std::string output, shell;
  ReadWholeFile(logPath, &output);
  rec.countsSeen = ParseAdNumLine(output, &rec.counts);
  ReadWholeFile(ShellLogPath(runDir, chip), &shell);
  // With 40 bytes before and 100 after, parsing starts at byte 40; a log that shrank was
  // rewritten, so all of it counts.
  rec.insmod = InsmodLines(shell.size() >= before.size() ? shell.substr(before.size()) : shell);
  ctx.log->Printf("chip %u: vinprobe %s: %s, %zu insmod command(s), output %s (%s)", chip, gpioType.c_str(),
                  rec.ended.c_str(), rec.insmod.size(), logPath.c_str(), tool.c_str());
  ctx.stats->Update(chip, [&](ChipStats& s) { s.vinprobe = rec; });
}
