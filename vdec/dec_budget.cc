/*
 * Answers sizing and placement questions for the decoder from the board's numbers, using constant
 * tables and short rules. Those calculations keep no state, so equal inputs give equal answers.
 * The zone records and the VPSS pool differ: their functions change arrays that the caller owns,
 * take no lock, and expect a take or get to be followed later by a free or release.
 */
#include "vdec/dec_budget.h"

#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include "core/vi_type.h"

namespace {

// The counts bound each search because unused array slots are zero, and zero is itself a board
// number in the first row.
struct AbilityRow {
  uint32_t viType[8];
  uint32_t viTypeCnt;
  uint32_t machineType[4];
  uint32_t machineTypeCnt;  // 0: any machine type
  uint32_t maxD1EncChns;    // 0: any
  uint32_t ability;
};

// First matching row wins; a board in no row gets kAbilityOther.
constexpr AbilityRow kAbility[] = {
    {{0}, 1, {}, 0, 0, 3801600},
    {{4}, 1, {}, 0, 4, 1004400},
    {{4}, 1, {}, 0, 0, 1658880},
    {{6}, 1, {}, 0, 0, 1900800},
    {{7}, 1, {}, 0, 0, 950400},
    {{1, 8, 9}, 3, {}, 0, 0, 5184000},
    {{20}, 1, {31811}, 1, 0, 1296000},
    {{21}, 1, {31815}, 1, 0, 1296000},
    {{22}, 1, {32403}, 1, 0, 1296000},
    {{23}, 1, {32407}, 1, 0, 1296000},
    {{31}, 1, {32675, 41699}, 2, 0, 1296000},
    {{20, 21, 22, 23, 31}, 5, {}, 0, 0, 2916000},
    {{32, 35}, 2, {32679, 41703, 32695, 32711}, 4, 0, 2592000},
    {{33, 36}, 2, {32687, 32703, 32719}, 3, 0, 2592000},
    {{32, 33, 35, 36}, 4, {}, 0, 0, 2916000},
    {{28, 29, 30, 34, 43}, 5, {}, 0, 0, 2592000},
    {{37, 38, 39}, 3, {}, 0, 0, 2916000},
    {{25, 26, 27, 40, 41, 42, 44, 45}, 8, {}, 0, 0, 7776000},
};
constexpr uint32_t kAbilityOther = 950400;

bool In(const uint32_t* set, uint32_t cnt, uint32_t v) {
  return std::find(set, set + cnt, v) != set + cnt;
}

bool IsOneOf(uint32_t v, std::initializer_list<uint32_t> set) {
  return std::find(set.begin(), set.end(), v) != set.end();
}

struct TypeLimit {
  uint32_t enType, maxWidth, maxHeight;
};
constexpr TypeLimit kTypeLimits[] = {
    {kDecTypeMpeg4, 1920, 1088},
    {kDecTypeH264, 5632, 4224},
    {kDecTypeMjpeg, 4096, 4080},
};

constexpr uint32_t kMinVdecBufSize = 152064;
constexpr const char* kDdr1 = "ddr1";

}  // namespace

uint32_t DecodeAbilityFor(uint32_t viType, uint32_t machineType, uint32_t maxD1EncChns) {
  // Narrow rows must stay ahead of broad ones for the same board: board 4 with maxD1EncChns 4 gets
  // 1004400, with 8 it falls to the next row's 1658880.
  for (const AbilityRow& r : kAbility) {
    if (!In(r.viType, r.viTypeCnt, viType)) continue;
    // The zero count is tested first because searching an empty set finds nothing and would reject
    // the row. Board 20 with machine type 31815 fails the 31811 row here and reaches the later
    // shared row, 2916000.
    if (r.machineTypeCnt != 0 && !In(r.machineType, r.machineTypeCnt, machineType)) continue;
    if (r.maxD1EncChns != 0 && r.maxD1EncChns != maxD1EncChns) continue;
    return r.ability;
  }
  return kAbilityOther;
}

DecBufferPlan DecBuffersFor(uint32_t viType, uint32_t chan) {
  DecBufferPlan p{};
  const bool hd = IsViType20To48(viType);
  p.inputRingSize = hd ? 0x1C0000u : 0x80000u;
  p.frameRingSize = hd ? 2u << 20 : 1u << 20;
  const bool ringOnHeap = IsOneOf(viType, {22, 28, 31, 34}) || (viType == 43 && chan < 16);
  p.frameRingMem = ringOnHeap ? DecMem::kHeap : DecMem::kMmz;
  if (!hd) p.jointBufSize = 327680;
  else p.jointBufSize = viType >= 46 ? 512000 : 1228800;
  p.jointBufMem = viType == 31 ? DecMem::kHeap : DecMem::kMmz;
  return p;
}

int32_t CheckDecStreamLimits(uint32_t enType, uint32_t width, uint32_t height) {
  for (const TypeLimit& l : kTypeLimits) {
    // Both limits are inclusive and are not swapped for upright pictures: H.264 at 4224x5632 fails
    // on height.
    if (l.enType == enType) return (width <= l.maxWidth && height <= l.maxHeight) ? 0 : -2;
  }
  return -2;
}

uint32_t DecVdecBufSize(uint32_t viType, uint32_t width, uint32_t height, bool cameraStream) {
  const uint64_t pixels = static_cast<uint64_t>(width) * height;
  const bool quarter = !cameraStream && IsOneOf(viType, {31, 34, 39, 42, 43});
  const uint64_t size = quarter ? pixels * 3 / 4 : pixels * 3 / 2;
  // A 16x16 stream computes to 384 and is raised to the minimum. The upper cap comes before the
  // cast, which would otherwise drop the high bits.
  return static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(size, kMinVdecBufSize), UINT32_MAX));
}

const char* DecVdecZoneFor(uint32_t viType, uint32_t vdecChn) {
  if (IsOneOf(viType, {22, 31, 39})) return nullptr;
  if (viType == 41) return kDdr1;
  if (viType == 42) return (vdecChn & 1) ? kDdr1 : nullptr;
  return vdecChn % 4 == 3 ? nullptr : kDdr1;
}

void VdecZoneRecsInit(VdecZoneRec* recs) {
  for (uint32_t n = 0; n < kVdecZoneRecCnt; ++n) recs[n] = {kVdecZoneFree, kVdecZoneFree, 0};
}

// Later choices run only while pick is negative: a camera tries record 0, then come free records 1
// to 3, then one of those already naming this channel, and last record 0 for any channel.
int32_t VdecZoneRecTake(VdecZoneRec* recs, uint32_t chanIdx, bool cameraStream, uint32_t vdecChn) {
  int32_t pick = -1;
  if (cameraStream && !recs[0].inUse) pick = 0;
  for (uint32_t n = 1; pick < 0 && n < kVdecZoneRecCnt; ++n) {
    if (!recs[n].inUse) pick = static_cast<int32_t>(n);
  }
  for (uint32_t n = 1; pick < 0 && n < kVdecZoneRecCnt; ++n) {
    if (recs[n].chanIdx == chanIdx) pick = static_cast<int32_t>(n);
  }
  if (pick < 0 && !recs[0].inUse) pick = 0;
  if (pick >= 0) recs[pick] = {vdecChn, chanIdx, 1};
  return pick;
}

void VdecZoneRecFree(VdecZoneRec* recs, uint32_t chanIdx) {
  for (uint32_t n = 0; n < kVdecZoneRecCnt; ++n) {
    // The loop goes on after a match because a repeated take prefers another free record to the
    // channel's own, so one channel can hold several.
    if (recs[n].inUse && recs[n].chanIdx == chanIdx) recs[n] = {kVdecZoneFree, kVdecZoneFree, 0};
  }
}

int32_t VdecVpssPoolGet(VdecVpssPool* pool) {
  const uint32_t cnt = std::min(pool->count, kVdecVpssPoolMax);
  for (uint32_t i = 0; i < cnt; ++i) {
    if (!pool->entry[i].inUse) {
      pool->entry[i].inUse = 1;
      return static_cast<int32_t>(pool->entry[i].group);
    }
  }
  printf("Func:%s, line %d, no vpss for Vdec!!!\n", "GetVpssGrpForVdec", __LINE__);
  return -1;
}

int32_t VdecVpssPoolRelease(VdecVpssPool* pool, uint32_t group) {
  if (group > 127) {
    printf("ReleaseVpssGrpForVdec: vpssGrp %d\n", static_cast<int32_t>(group));
    return -1;
  }
  const uint32_t cnt = std::min(pool->count, kVdecVpssPoolMax);
  for (uint32_t i = 0; i < cnt; ++i) {
    if (pool->entry[i].group == group) {
      pool->entry[i].inUse = 0;
      return 0;
    }
  }
  return -1;
}

uint32_t VdecVpssPoolSize(uint32_t viType, uint32_t dispMode, uint32_t decChanCnt, uint32_t ipcChanCnt) {
  uint32_t extra = ipcChanCnt;
  if (viType == 43) extra = 0;
  else if (dispMode <= 3 && IsOneOf(viType, {41, 42, 44, 45})) extra = 2 * ipcChanCnt;
  // Board 41 in display mode 2 with 4 decode and 8 camera channels gives max(8, 4) + 16 = 24.
  return std::min(std::max(ipcChanCnt, decChanCnt) + extra, kVdecVpssPoolMax);
}
