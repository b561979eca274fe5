// Foreground clean-up and blob extraction.
#pragma once

#include <cstdint>

#include "algo/smd/smd_instance.h"

// The chain-code steps, east then counter-clockwise: (dy << 16) | (dx & 0xFFFF).
extern const uint32_t SMD_CODE_DELTAS[8];

struct SmdCleanupSettings {
  bool second_model;
  int32_t t5, t3;
};

// Combines the raw and second masks into `combined` and cleans it into `fg`.
void SmdCleanup(const uint8_t* raw, uint32_t raw_count, const uint8_t* second, int w, int h,
                const SmdCleanupSettings& s, uint8_t* combined, uint8_t* fg);

// Follows the outer borders of `fg` into the blob list (no sorting, no moments).
// Returns kSmdOk or kSmdErrLength when the scratch area runs out.
LibResult SmdFindBlobs(SmdHandle* h, const uint8_t* fg, SmdBlobList* list);

// Splits wide blobs at columns without raw foreground.
LibResult SmdSplitColumns(SmdHandle* h, const uint8_t* raw, const uint8_t* second,
                          SmdBlobList* list);

// Stable sort by hw x hh, largest first, then the centre and half sizes from moments.
void SmdSortAndRefine(const uint8_t* fg, int w, int h, SmdBlobList* list);

// The whole stage: blobs from the foreground mask.
LibResult SmdExtractBlobs(SmdHandle* h);
