// hostemu's progress on a terminal: while the script and the hold run, one line every
// kProgressEveryMs with the time since the script began, the planned time (the
// script's sleeps and the hold) and each chip's main-stream video frames per channel
// so far. Nothing is printed when standard output is not a terminal.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/host_ctx.h"

inline constexpr uint64_t kProgressEveryMs = 3000;

struct ChipFrames {
  uint32_t chip = 0;
  std::map<uint32_t, uint64_t> frames;  // channel -> video frames
};

// "hostemu: 6.0 s of 30.0 s; chip 1 frames 0:150 1:149; chip 2 frames none"
std::string ProgressLine(uint64_t elapsedMs, uint64_t plannedMs, const std::vector<ChipFrames>& chips);

class Progress {
 public:
  // On when standard output is a terminal.
  Progress(const HostCtx& ctx, std::vector<uint32_t> chips, uint64_t plannedMs);
  // Prints the line when kProgressEveryMs have passed since the last one.
  void Tick();

 private:
  const HostCtx& ctx_;
  std::vector<uint32_t> chips_;
  uint64_t plannedMs_, startMs_, nextMs_;
  bool on_;
};
