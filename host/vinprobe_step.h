// The probe tool's step of a chip's start: when the chip's profile has
// "vinprobe = GPIOTYPE", the tool runs once, after the chip's board file is written
// and before the chip starts, as the board's start-up scripts run it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/host_ctx.h"
#include "host/run_stats.h"

inline constexpr int32_t kVinprobeTimeoutMs = 10000;

// Runs the tool as chip `chip` of the run (output to OUT/chip<N>.vinprobe.log), waits
// for it and records what it did in the chip's stats. Whatever the tool does, the
// chip starts afterwards, so nothing here fails the run.
void RunVinprobeStep(const HostCtx& ctx, uint32_t chip, const std::string& gpioType, const std::string& runDir);

// The tool: --vinprobe, else "vinprobe" in the folder of the chip program.
std::string VinprobePath(const HostEmuOptions& opts);
// The counts of the tool's "adNum tp2802:A,tp2806:B,tp2823:C,tw2964:D" line in its
// output; false when there is none.
bool ParseAdNumLine(const std::string& output, VinProbeCounts* out);
// The insmod commands among shell-log lines.
std::vector<std::string> InsmodLines(const std::string& shellLog);
