/*
 * Builds and prints the progress line. Tick may be called at any rate: it returns at once when
 * output is off or the next line is not due, and otherwise gathers each chip's frame counts and
 * prints them through ProgressLine, which only formats text and so can be tested without a
 * terminal.
 */
#include "host/progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include "host/real_ms.h"
#include "host/stream_pools.h"

namespace {

std::string Seconds(uint64_t ms) {
  char b[32];
  // The tenth is cut, not rounded: 12950 ms gives 12 and 950 / 100 = 9, so "12.9 s".
  std::snprintf(b, sizeof(b), "%llu.%llu s", static_cast<unsigned long long>(ms / 1000),
                static_cast<unsigned long long>(ms % 1000 / 100));
  return b;
}

}  // namespace

std::string ProgressLine(uint64_t elapsedMs, uint64_t plannedMs, const std::vector<ChipFrames>& chips) {
  std::string line = "hostemu: " + Seconds(elapsedMs) + " of " + Seconds(plannedMs);
  for (const ChipFrames& c : chips) {
    line += "; chip " + std::to_string(c.chip) + " frames";
    if (c.frames.empty()) line += " none";
    for (const auto& [chan, n] : c.frames) line += " " + std::to_string(chan) + ":" + std::to_string(n);
  }
  return line;
}

// Keeps a reference to `ctx`, which must outlive this object. nextMs_ is computed from startMs_,
// so startMs_ has to stay declared before it.
Progress::Progress(const HostCtx& ctx, std::vector<uint32_t> chips, uint64_t plannedMs)
    : ctx_(ctx), chips_(std::move(chips)), plannedMs_(plannedMs), startMs_(RealMs()),
      nextMs_(startMs_ + kProgressEveryMs), on_(isatty(STDOUT_FILENO) == 1) {}

void Progress::Tick() {
  if (!on_) return;
  const uint64_t now = RealMs();
  if (now < nextMs_) return;
  // Counted from now and not from the missed due time, so a late call prints one line, not several
  // in a row.
  nextMs_ = now + kProgressEveryMs;
  std::vector<ChipFrames> chips;
  for (uint32_t id : chips_) {
    ChipFrames c;
    c.chip = id;
    ctx_.stats->Update(id, [&](ChipStats& s) { c.frames = s.framesSoFar; });
    // The first chip's streams go into its pools rather than up the transfer ring.
    for (const auto& [chan, n] : PoolFramesSoFar(id)) c.frames[chan] = std::max(c.frames[chan], n);
    chips.push_back(std::move(c));
  }
  std::printf("%s\n", ProgressLine(now - startMs_, plannedMs_, chips).c_str());
  std::fflush(stdout);
}
