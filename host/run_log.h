// The readable log of a run (OUT/hostemu.log): one time-stamped line per event,
// written from any thread.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

class RunLog {
 public:
  RunLog() = default;
  RunLog(const RunLog&) = delete;
  RunLog& operator=(const RunLog&) = delete;
  ~RunLog();

  bool Open(const std::string& path, bool echo);
  // printf-style; a newline is added.
  void Printf(const char* fmt, ...) __attribute__((format(printf, 2, 3)));

 private:
  std::mutex lock_;
  FILE* file_ = nullptr;
  bool echo_ = false;
  unsigned long long startUs_ = 0;
};
