// Bodies of the PCIV channel messages between cascade position 0 and a further chip
// (link types 11 to 14, 25 and 26).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/mpi_pciv.h"

// Type 11: create a preview PCIV channel with these attributes.
struct PcivPreviewCreateBody {
  uint32_t pcivChn;
  PCIV_ATTR_S attr;
  uint8_t reserved[48];  // the attribute area is 160 bytes; ours uses the first 112
};
static_assert(sizeof(PcivPreviewCreateBody) == 164);
static_assert(offsetof(PcivPreviewCreateBody, attr) == 4);

// Type 12: bind and start a preview PCIV channel.
struct PcivPreviewBindBody {
  uint32_t pcivChn;
  uint32_t chan;     // input channel
  uint32_t zero;
  uint32_t display;
  uint32_t voHigh;   // 1: the window lies on a VO device above 1
  uint32_t value;    // the large-window flag
};
static_assert(sizeof(PcivPreviewBindBody) == 24);

// Type 13: stop and unbind a preview PCIV channel.
struct PcivPreviewUnbindBody {
  uint32_t pcivChn;
  uint32_t chan;
  uint32_t zero;
  uint32_t display;  // 2 for VO devices above 1, else 0
  uint32_t voHigh;
  uint32_t zero2;
};
static_assert(sizeof(PcivPreviewUnbindBody) == 24);

// Type 25: create a PCIV channel that carries an input's pictures for analysis.
struct PcivVcaCreateBody {
  uint32_t pcivChn;
  uint32_t chan;     // input channel
  uint32_t vcaChan;  // analysis channel
  PCIV_ATTR_S attr;
};
static_assert(sizeof(PcivVcaCreateBody) == 124);
static_assert(offsetof(PcivVcaCreateBody, attr) == 12);

// Types 14 and 26: just the PCIV channel.
inline constexpr uint32_t kPcivChnBodyLen = 4;

// Analysis channels that may have a PCIV channel, and their receiving VPSS groups
// (100 + analysis channel).
inline constexpr uint32_t kVcaPcivChanMax = 16;
inline constexpr uint32_t kVcaVpssGrpBase = 100;
// The group output that feeds the PCIV channel of an analysis channel.
inline constexpr uint32_t kVcaVpssPort = 2;
