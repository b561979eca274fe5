// PCIV channel messages of the cascade (link types 11 to 14, 25 and 26): the further
// chip's side, which binds its capture pictures to the PCIV channels that carry them
// to position 0.
#pragma once

#include <cstdint>

#include "core/wire/pciv_msg_head.h"

// The PCIV channel and VPSS group of one analysis channel (on position 0 the channel
// it created; on a further chip the group that feeds it).
struct VcaPcivRec {
  uint32_t inUse;
  uint32_t pcivChn;
  uint32_t vpssGrp;
  uint32_t chan;     // input channel
  uint32_t chanSet;  // position 0: `chan` was given by the analysis service
};
// The record of analysis channel `vcaChan`, or null outside the table.
VcaPcivRec* VcaPcivOf(uint32_t vcaChan);

// Handles one of those messages from the host. A handler that succeeds acknowledges
// when asked; one that fails does not (type 14 is always acknowledged when asked).
// Returns the handler's result: 0 or -1.
int32_t HandleCascadePcivMsg(const PcivMsg* msg);
