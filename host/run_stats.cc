/*
 * Keeps the run's results behind one mutex, with chip ids from 1 stored at index id - 1. Update
 * drops an id outside that range, while AddError files its text with the run's own errors.
 */
#include "host/run_stats.h"

RunStats::RunStats(uint32_t chips) : chips_(chips) {
  for (uint32_t i = 0; i < chips; ++i) chips_[i].chip = i + 1;
}

void RunStats::AddError(uint32_t chip, const std::string& text) {
  std::lock_guard<std::mutex> g(lock_);
  if (chip >= 1 && chip <= chips_.size()) chips_[chip - 1].errors.push_back(text);
  else runErrors_.push_back(text);
}

void RunStats::AddAck(uint32_t chip, uint32_t requestType) {
  Update(chip, [&](ChipStats& c) { ++c.acksByType[requestType]; });
}

void RunStats::AddUpward(uint32_t chip, uint32_t port, uint32_t type) {
  Update(chip, [&](ChipStats& c) { ++c.upward[port][type]; });
}

bool RunStats::HasErrors() {
  std::lock_guard<std::mutex> g(lock_);
  if (!runErrors_.empty()) return true;
  for (const ChipStats& c : chips_)
    if (!c.errors.empty()) return true;
  return false;
}

void RunStats::Snapshot(std::vector<ChipStats>* chips, std::vector<std::string>* runErrors) {
  // One lock over both copies, so they show the same moment.
  std::lock_guard<std::mutex> g(lock_);
  *chips = chips_;
  *runErrors = runErrors_;
}
