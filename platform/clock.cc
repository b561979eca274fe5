#include "platform/clock.h"

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

namespace plat {
namespace {

double Rate() {
  static const double rate = [] {
    const char* s = std::getenv("DSPMEDIA_CLOCK_RATE");
    double r = s ? std::atof(s) : 1.0;
    return r > 0.0 ? r : 1.0;
  }();
  return rate;
}

uint64_t RawMonotonicUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

std::atomic<int64_t> g_wallOffsetUs{0};

}  // namespace

// One zero for every process of the run (the machine's monotonic clock), so that
// the host emulator and the chips read the same PTS.
uint64_t MonotonicUs() {
  uint64_t raw = RawMonotonicUs();
  return Rate() == 1.0 ? raw : static_cast<uint64_t>(static_cast<double>(raw) * Rate());
}

void WallClockNow(timeval* tv) {
  timeval real{};
  gettimeofday(&real, nullptr);
  int64_t us = static_cast<int64_t>(real.tv_sec) * 1000000 + real.tv_usec + g_wallOffsetUs.load();
  tv->tv_sec = static_cast<time_t>(us / 1000000);
  tv->tv_usec = static_cast<suseconds_t>(us % 1000000);
}

void SetWallClock(int64_t secondsSinceEpoch) {
  timeval real{};
  gettimeofday(&real, nullptr);
  int64_t nowUs = static_cast<int64_t>(real.tv_sec) * 1000000 + real.tv_usec;
  g_wallOffsetUs = secondsSinceEpoch * 1000000 - nowUs;
}

void SleepUs(uint64_t us) { usleep(static_cast<useconds_t>(static_cast<double>(us) / Rate())); }

}  // namespace plat
