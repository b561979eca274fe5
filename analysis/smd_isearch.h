// Search-index blocks of the smart motion detection service: each processed frame's
// track block (if any) joins the SMD channel's "VIGH" block, and a due block goes to
// the host as result type 77 (a further chip) or to the data sink (position 0).
#pragma once

#include <cstdint>

#include "algo/smd/smd.h"
#include "analysis/meta/ivs_search_block.h"

inline constexpr uint32_t kSmdIndexBufSize = 512000;
inline constexpr uint16_t kSmdIndexDataType = 77;
inline constexpr uint32_t kSmdIndexCode = 3;
// Frame times are microseconds: a block leaves once 2,000 of them have passed.
inline constexpr uint32_t kSmdIndexInterval = 2000;

// One frame of SMD channel `chan`: `result` is the frame's last result, `entry` the
// track block it announces (resolved by the caller; null when missing), `time` the
// frame timestamp in microseconds (low 32 bits).
void ProcessSMDIsearch(int32_t chan, IvsSearchGather* g, const SmdResult* result, const uint8_t* entry,
                       uint32_t time);
