// summary.json: what a run saw, per chip, for people and for the end-to-end tests.
#pragma once

#include <string>
#include <vector>

#include "host/run_stats.h"
#include "host/stream_files.h"

struct RunInfo {
  std::string profile;
  std::string runDir;
  std::string outDir;
  bool ok = false;
};

// `streams`: the stream files and their counts, listed under each chip as "streams".
std::string SummaryJson(const RunInfo& info, const std::vector<ChipStats>& chips, const std::vector<std::string>& runErrors,
                        const std::vector<StreamFileEntry>& streams = {});
// Writes OUT/summary.json; false when it cannot be written.
bool WriteSummary(const std::string& path, const std::string& json);
