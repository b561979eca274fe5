// The four transfer rings of a chip in the run's shared memory, which the chip
// writes its records into (packed streams 4 MB, audio 20 KB and 10 KB, JPEG 2 MB).
#pragma once

#include <cstdint>

#include "core/wire/pciv_msg_head.h"

inline constexpr uint32_t kHostRingSize[kTransChanCnt] = {4u << 20, 20u << 10, 10u << 10, 2u << 20};

struct ChipRings {
  uint32_t phys[kTransChanCnt] = {};
  uint32_t size[kTransChanCnt] = {};
};

// Takes the rings of chip `chip` ("hostRing<chip>_<n>"); 0 or -1.
int32_t AllocChipRings(uint32_t chip, ChipRings* out);
