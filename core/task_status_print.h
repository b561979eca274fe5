// Console prints of cascade position 0: the task-status tables of this chip and of
// every further chip, the VPSS group map and the decoder channel map.
#pragma once

#include <cstdint>

// Asks further chip `chipIndex` for its table on port 102 and prints it, or
// "[printTaskStatus]time out!" when it is not complete within `timeoutMs`.
// 0, or -1 when no complete table came.
int32_t PrintSlaveTaskStatus(int32_t chipIndex, uint32_t timeoutMs);
// The VPSS groups of every input, the zero channel, the video cascade displays and
// the zoom and snapshot paths (-1: none).
void PrintVpssGrpMap();
// Decoder channel, picture size and frame rate of every active decode and network
// camera channel.
void PrintDecChanMap();
