// Command-line options of hostemu.
#pragma once

#include <cstdint>
#include <string>

#include "host/ack_policy.h"

struct HostEmuOptions {
  std::string profile;          // board profile file
  uint32_t chips = 0;           // 0: as the profile says
  std::string dspmedia;         // the chip program
  std::string vinprobe;         // the probe tool (empty: "vinprobe" beside dspmedia)
  std::string script;           // host command script (empty: none)
  std::string outDir;           // empty: a fresh folder under /tmp
  std::string runDir;           // empty: a fresh folder under /tmp
  std::string linkTrace;        // broker trace file (empty: none)
  bool taskStatus = false;      // ask every chip for its task-status table after the script
  bool keepRun = false;         // leave the run folder (phys, socket) in place
  bool verbose = false;         // echo the log on standard output
  bool ptsForce = true;         // force flag of the type-17 PTS base
  int32_t holdMs = 1000;        // wait after the script before stopping the chips
  int32_t ackTimeoutMs = 5000;  // per acknowledged request
  int32_t startTimeoutMs = 60000;       // requests answered after the chip's system start
  int32_t taskStatusTimeoutMs = 10000;  // for the whole table
  int32_t stopGraceMs = 3000;           // SIGTERM to SIGKILL
  int32_t screenshotEveryMs = 0;        // 0: no periodic screenshots
  AckPolicy ackPolicy[kTransChanCnt];   // per transfer channel (--ack-*)
};

// Parses argv into `opts` (defaults for what is left out). Returns 0 to run, 1 when
// --help was asked (the text is in `msg`), -1 on a usage error (`msg` says why).
int32_t ParseHostEmuOptions(int argc, char** argv, HostEmuOptions* opts, std::string* msg);
std::string HostEmuHelp();
