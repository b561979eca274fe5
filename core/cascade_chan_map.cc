/*
 * Works out which input channels each chip of a cascade captures and how the displays show the
 * cascade. InitCascadeChanMap first writes defaults, with this chip's range taken from its encoder
 * channel count, and then lays the table row of the variant over them. GetChipOfChan searches the
 * resulting global ranges, so before the first initialisation it finds no chip for any channel.
 * The parameters in g_pDspInitPara and the counts in g_DspChanCnt must be in place before
 * InitCascadeChanMap runs.
 */
#include "core/cascade_chan_map.h"

#include <cstring>

#include "core/dsp_chan_counts.h"
#include "core/wire/dsp_init_para.h"

DspChanRange g_DspChanRange[kCascadePositions];
DspChanRange* g_pLocalChanRange = &g_DspChanRange[0];
VideoCascadeInfo g_VideoCascadeInfo[kVideoCascadeDisplays];
uint32_t bUseVideoCascade;

namespace {

// kKeep leaves the default range in place, kNone empties it and kSpan replaces it with first to
// last.
enum RangeKind : uint8_t { kKeep, kNone, kSpan };
struct RangeCell {
  RangeKind kind;
  uint8_t first;
  uint8_t last;
};
enum Word9 : uint8_t { kAnyWord9, kWord9Zero, kWord9Set };

struct CascadeRow {
  uint8_t viType;
  Word9 word9;
  uint8_t cascade;
  RangeCell ranges[kCascadePositions];
  uint8_t modes[3];  // displays 0, 1, 2
};

constexpr RangeCell K{kKeep, 0, 0};
constexpr RangeCell N{kNone, 0, 0};
constexpr RangeCell S(uint8_t first, uint8_t last) { return {kSpan, first, last}; }

// Variants 44 and 45 have two rows with opposite conditions, so at most one row fits and the order
// is free. With variant 45, channel 5 is at position 1 when the word is zero and at position 3
// when it is set.
constexpr CascadeRow kCascadeRows[] = {
    {1, kAnyWord9, 1, {N, S(0, 15), S(16, 31), K, K}, {1, 0, 2}},
    {8, kAnyWord9, 0, {S(16, 31), S(0, 15), K, K, K}, {2, 0, 2}},
    {9, kAnyWord9, 0, {S(16, 23), S(0, 15), K, K, K}, {2, 0, 2}},
    {21, kAnyWord9, 0, {S(4, 7), S(0, 3), K, K, K}, {2, 2, 2}},
    {25, kAnyWord9, 0, {N, S(0, 3), K, K, K}, {2, 2, 2}},
    {40, kAnyWord9, 0, {N, S(0, 3), K, K, K}, {2, 2, 2}},
    {26, kAnyWord9, 1, {N, S(0, 3), S(4, 7), K, K}, {1, 1, 2}},
    {41, kAnyWord9, 1, {N, S(0, 3), S(4, 7), K, K}, {1, 1, 2}},
    {27, kAnyWord9, 1, {N, S(0, 3), S(4, 7), S(12, 15), S(8, 11)}, {1, 1, 2}},
    {42, kAnyWord9, 1, {N, S(0, 3), S(4, 7), S(12, 15), S(8, 11)}, {1, 1, 2}},
    {30, kAnyWord9, 0, {S(8, 15), S(0, 7), K, K, K}, {2, 2, 2}},
    {33, kAnyWord9, 0, {S(0, 7), S(8, 15), K, K, K}, {2, 2, 2}},
    {36, kAnyWord9, 0, {S(8, 15), S(0, 7), K, K, K}, {2, 2, 2}},
    {38, kAnyWord9, 0, {S(0, 3), S(4, 7), K, K, K}, {2, 2, 2}},
    {39, kAnyWord9, 0, {S(12, 15), S(8, 11), S(0, 3), S(4, 7), K}, {2, 2, 2}},
    {43, kAnyWord9, 0, {S(16, 23), S(0, 7), S(8, 15), K, K}, {2, 2, 2}},
    {44, kWord9Zero, 1, {N, S(0, 7), S(8, 15), S(16, 23), K}, {1, 1, 2}},
    {44, kWord9Set, 1, {N, S(16, 23), S(8, 15), S(0, 7), K}, {1, 1, 2}},
    {45, kWord9Zero, 1, {N, S(0, 7), S(8, 15), S(16, 23), S(24, 31)}, {1, 1, 2}},
    {45, kWord9Set, 1, {N, S(24, 31), S(16, 23), S(0, 7), S(8, 15)}, {1, 1, 2}},
};

const CascadeRow* FindRow(uint32_t viType, uint32_t word9) {
  for (const CascadeRow& r : kCascadeRows) {
    if (r.viType != viType) continue;
    if (r.word9 == kWord9Zero && word9 != 0) continue;
    if (r.word9 == kWord9Set && word9 == 0) continue;
    return &r;
  }
  return nullptr;
}

}  // namespace

void InitCascadeChanMap() {
  const DspInitPara* dip = g_pDspInitPara;
  // An index beyond the table falls back to position 0, which keeps the write below inside the
  // array.
  uint32_t me = dip->dspIdx < kCascadePositions ? dip->dspIdx : 0;
  std::memset(g_DspChanRange, 0, sizeof(g_DspChanRange));
  uint32_t n = g_DspChanCnt.encChanCnt;
  // With 16 channels this gives 0 to 15; the test for zero keeps n - 1 from wrapping.
  g_DspChanRange[me] = {0, n ? n - 1 : 0, n};
  g_pLocalChanRange = &g_DspChanRange[me];

  // All eight modes are cleared, but a row sets only displays 0 to 2, so the others stay at 0.
  for (VideoCascadeInfo& v : g_VideoCascadeInfo) v.mode = 0;
  g_VideoCascadeInfo[0].voDev = 8;
  g_VideoCascadeInfo[0].viChn = 32;
  g_VideoCascadeInfo[1].voDev = 9;
  g_VideoCascadeInfo[1].viChn = 33;
  bUseVideoCascade = 0;

  if (const CascadeRow* r = FindRow(dip->viType, dip->reserved[reserved_word::kReverseChips])) {
    bUseVideoCascade = r->cascade;
    for (uint32_t k = 0; k < kCascadePositions; ++k) {
      const RangeCell& c = r->ranges[k];
      if (c.kind == kNone) g_DspChanRange[k] = {0, 0, 0};
      if (c.kind == kSpan) g_DspChanRange[k] = {c.first, c.last, static_cast<uint32_t>(c.last - c.first + 1)};
    }
    for (uint32_t d = 0; d < 3; ++d) g_VideoCascadeInfo[d].mode = r->modes[d];
  }
  // This has to follow the row, since it overrides the mode just set for display 1.
  if (dip->dispMode > 3) g_VideoCascadeInfo[1].mode = 0;
}

uint32_t GetChipOfChan(uint32_t chan) {
  for (uint32_t k = 0; k < kCascadePositions; ++k) {
    const DspChanRange& r = g_DspChanRange[k];
    // An empty range is stored as 0 to 0 and would match channel 0 without the count test. If
    // ranges overlap, the lowest position wins.
    if (r.count && chan >= r.first && chan <= r.last) return k;
  }
  return kNoChip;
}
