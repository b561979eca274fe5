// Matcher internals shared by the "VIGH" path and the index-stream path.
#pragma once

#include <cstdint>

#include "algo/search/search_handle.h"

// End of the entry starting at `pos`: the next place at least 4 bytes on where `tag`
// begins with `room` bytes from it to the end of the data, or `len`.
uint32_t IvsEntryEnd(const uint8_t* d, uint32_t pos, uint32_t len, const char* tag,
                     uint32_t tag_len, uint32_t room);

// Area threshold of a region rule of this sensitivity (pixels at 176 x 144).
int32_t IvsRegionThreshold(int32_t sensitivity);

// Reports a hit (s, ms) unless it equals the last one; the callback gets cb_s / cb_ms.
void IvsReportHit(IvsSearchHandle* h, uint32_t cb_s, uint32_t cb_ms, uint32_t s, uint32_t ms);

// "XDNI" / "TGIN" streams: joins, the rule engine, hit times.
uint32_t IvsSearchIndexStream(IvsSearchHandle* h, const IvsSearchInput& in, uint32_t length);
