/*
 * Folds a monotonic timespec into one millisecond count.
 */
#include "host/real_ms.h"

#include <time.h>

// Rounds down: 2 s and 1,999,999 ns give 2001.
uint64_t RealMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}
