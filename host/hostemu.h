// One run of the host emulator: set-up, the chips' start, the script, the task
// status, the stop and the summary.
#pragma once

#include <cstdint>

#include "host/options.h"

// Exit status of the program: 0 all well, 1 a chip failed, 2 a set-up error.
int32_t RunHostEmu(const HostEmuOptions& opts);
