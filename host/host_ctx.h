// What every part of a run reaches: the options, the log and the record of events.
#pragma once

#include <string>

#include "host/options.h"
#include "host/run_log.h"
#include "host/run_stats.h"

struct HostCtx {
  const HostEmuOptions* opts;
  RunLog* log;
  RunStats* stats;
  std::string outDir;
};
