/*
 * Stamps each event with the time since Open and writes it to the file and, if asked, to standard
 * output. Both writes happen under one lock, so lines from several threads do not mix.
 */
#include "host/run_log.h"

#include <time.h>

#include <cstdarg>

namespace {
unsigned long long NowUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<unsigned long long>(ts.tv_sec) * 1000000ull + static_cast<unsigned long long>(ts.tv_nsec) / 1000;
}
}  // namespace

RunLog::~RunLog() {
  if (file_) std::fclose(file_);
}

bool RunLog::Open(const std::string& path, bool echo) {
  file_ = std::fopen(path.c_str(), "w");
  echo_ = echo;
  startUs_ = NowUs();
  return file_ != nullptr;
}

void RunLog::Printf(const char* fmt, ...) {
  char text[1024];
  va_list ap;
  va_start(ap, fmt);
  // Text past 1023 characters is cut.
  std::vsnprintf(text, sizeof(text), fmt, ap);
  va_end(ap);
  unsigned long long t = NowUs() - startUs_;
  std::lock_guard<std::mutex> g(lock_);
  if (file_) {
    // 12,345,678 us prints as 12.345.
    std::fprintf(file_, "[%6llu.%03llu] %s\n", t / 1000000, (t / 1000) % 1000, text);
    std::fflush(file_);
  }
  if (echo_) std::printf("hostemu: %s\n", text);
}
