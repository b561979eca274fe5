/*
 * Keeps commands in memory and appends them to a log file without running them. One lock covers
 * both steps, so threads of this process record in the same order in each.
 */
#include "platform/shell.h"

#include <cstdio>
#include <mutex>

#include "platform/run_env.h"

namespace plat {
namespace {

struct ShellLog {
  std::mutex lock;
  std::vector<std::string> cmds;
};

ShellLog& Log() {
  static ShellLog* log = new ShellLog;
  return *log;
}

}  // namespace

int ShellRun(const char* cmd) {
  if (!cmd) return -1;
  ShellLog& log = Log();
  std::lock_guard<std::mutex> g(log.lock);
  // Recorded before the file is tried, so the history holds it even if opening fails.
  log.cmds.emplace_back(cmd);
  std::string path = RunPath(("chip" + std::to_string(LocalChipId()) + ".shell.log").c_str());
  if (FILE* f = std::fopen(path.c_str(), "a")) {
    std::fprintf(f, "%s\n", cmd);
    std::fclose(f);
  }
  return 0;
}

std::vector<std::string> ShellHistory() {
  ShellLog& log = Log();
  std::lock_guard<std::mutex> g(log.lock);
  return log.cmds;
}

}  // namespace plat
