// Channel status (link message 8): u32 first channel, u32 last channel, then one
// 176-byte ChanStatusRec per channel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/wire/dsp_init_para.h"

inline constexpr uint32_t kChanStatusHead = 8;
inline constexpr uint32_t kChanStatusMaxChan = 63;  // records are kept for channels 0 to 63

struct ChanStatusMsg {
  uint32_t first = 0, last = 0;
  std::vector<ChanStatusRec> recs;  // last - first + 1 records
};

// 0, or -1 with `err` for a body that does not hold what its head says.
int32_t DecodeChanStatus(const uint8_t* body, uint32_t len, ChanStatusMsg* out, std::string* err);
// One readable line for the log.
std::string DescribeChanStatus(uint32_t chan, const ChanStatusRec& rec);
