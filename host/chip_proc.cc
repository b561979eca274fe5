/*
 * Starts a program as a child process with its own log file and environment, then follows it by
 * polling waitpid. SpawnProgram does the fork and exec, and ChipAlive is the polling step on which
 * WaitChipProc and StopChip are built. A child's exit status can be collected just once, so it is
 * kept in ChipProc, where `ended` stops later calls from waiting on or signalling a process id
 * that may have been reused.
 */
#include "host/chip_proc.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

extern char** environ;

namespace {

// The environment of the child: ours, with the run folder and the chip id set.
std::vector<std::string> ChildEnv(const std::string& runDir, uint32_t chip) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    // Inherited values are dropped, since a second entry of the same name could hide the one added
    // below.
    if (!std::strncmp(*e, "DSPMEDIA_RUN=", 13) || !std::strncmp(*e, "DSPMEDIA_CHIP=", 14)) continue;
    env.emplace_back(*e);
  }
  env.push_back("DSPMEDIA_RUN=" + runDir);
  env.push_back("DSPMEDIA_CHIP=" + std::to_string(chip));
  return env;
}

}  // namespace

int32_t SpawnChip(const std::string& program, const std::string& runDir, uint32_t chip, const std::string& logPath,
                  ChipProc* out, std::string* err) {
  return SpawnProgram(program, {}, runDir, chip, logPath, out, err);
}

int32_t SpawnProgram(const std::string& program, const std::vector<std::string>& args, const std::string& runDir,
                     uint32_t chip, const std::string& logPath, ChipProc* out, std::string* err) {
  int logFd = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (logFd < 0) {
    *err = "cannot create " + logPath + ": " + std::strerror(errno);
    return -1;
  }
  // Everything the child needs is prepared here: between fork and exec it may only
  // make system calls.
  std::vector<std::string> env = ChildEnv(runDir, chip);
  std::vector<char*> envp;
  // These pointers go into the strings of `env`, which must not grow or change from here until the
  // exec.
  for (std::string& s : env) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::string prog = program;
  std::vector<std::string> argStore = args;
  std::vector<char*> argv = {prog.data()};
  for (std::string& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  const std::string failMsg = "hostemu: cannot start " + program + "\n";
  rlimit lim{};
  // Caps the closing loop in the child at 65536 descriptors, also when the limit is unlimited or
  // cannot be read.
  int maxFd = getrlimit(RLIMIT_NOFILE, &lim) == 0 && lim.rlim_cur < 65536 ? static_cast<int>(lim.rlim_cur) : 65536;
  pid_t parent = getpid();

  pid_t pid = fork();
  if (pid < 0) {
    *err = std::string("fork: ") + std::strerror(errno);
    close(logFd);
    return -1;
  }
  if (pid == 0) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the host
    // If the host died before prctl took effect, no death signal would come. The changed parent id
    // shows that case.
    if (getppid() != parent) _exit(127);
    dup2(logFd, 1);
    dup2(logFd, 2);
    // Descriptors opened by the host must not stay open in the child. This also closes logFd,
    // whose copies on 1 and 2 remain.
    for (int fd = 3; fd < maxFd; ++fd) close(fd);
    execve(prog.c_str(), argv.data(), envp.data());
    // Reached when execve failed. The message lands in the log file, and the host sees exit status
    // 127, not an error from SpawnProgram.
    ssize_t ignored = write(2, failMsg.data(), failMsg.size());
    (void)ignored;
    _exit(127);
  }
  close(logFd);
  out->chip = chip;
  out->pid = pid;
  out->ended = false;
  out->status = 0;
  return 0;
}

bool ChipAlive(ChipProc* p) {
  if (p->pid <= 0 || p->ended) return false;
  int status = 0;
  pid_t r = waitpid(p->pid, &status, WNOHANG);
  if (r == p->pid) {
    p->ended = true;
    p->status = status;
    return false;
  }
  // 0 means that the child is still running.
  return r == 0;
}

std::string DescribeChipExit(const ChipProc& p) {
  if (p.pid <= 0) return "not started";
  if (!p.ended) return "running";
  if (WIFEXITED(p.status)) return "exited " + std::to_string(WEXITSTATUS(p.status));
  if (WIFSIGNALED(p.status)) return "killed by signal " + std::to_string(WTERMSIG(p.status));
  return "ended";
}

bool WaitChipProc(ChipProc* p, int32_t timeoutMs, int32_t graceMs) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // The process is looked at before the clock, so one that has already ended counts as such even
  // with a timeout of 0.
  while (ChipAlive(p)) {
    if (std::chrono::steady_clock::now() >= end) {
      StopChip(p, graceMs);
      return false;
    }
    usleep(10 * 1000);
  }
  return p->ended;
}

void StopChip(ChipProc* p, int32_t graceMs) {
  if (!ChipAlive(p)) return;
  kill(p->pid, SIGTERM);
  // The grace time is counted in sleeps of 10 ms: 1000 gives up to 100 looks.
  for (int32_t waited = 0; waited < graceMs; waited += 10) {
    if (!ChipAlive(p)) return;
    usleep(10 * 1000);
  }
  kill(p->pid, SIGKILL);
  int status = 0;
  // This wait may block, because SIGKILL cannot be caught or ignored.
  if (waitpid(p->pid, &status, 0) == p->pid) {
    p->ended = true;
    p->status = status;
  }
}
