/*
 * Pins the board tables and the pool rules to literal numbers, so that a reordered row or a
 * shifted limit shows up as a failed case. The table tests call functions without state. The zone
 * record and pool tests run as sequences on a local array, where each expectation depends on the
 * calls before it.
 */
#include "vdec/dec_budget.h"

#include <gtest/gtest.h>

#include <cstring>

// Board 36 with machine type 32679 checks the fall-through: that type is listed only for boards 32
// and 35, so the lookup goes on to 2916000. Boards 2 and 46 are in no row and get the default.
TEST(DecodeAbility, EveryBoardRow) {
  struct Case {
    uint32_t viType, machineType, maxD1, want;
  };
  const Case cases[] = {
      {0, 0, 0, 3801600},     {4, 0, 4, 1004400},     {4, 0, 8, 1658880},     {6, 0, 0, 1900800},
      {7, 0, 0, 950400},      {1, 0, 0, 5184000},     {9, 0, 0, 5184000},     {20, 31811, 0, 1296000},
      {20, 31815, 0, 2916000}, {21, 31815, 0, 1296000}, {22, 32403, 0, 1296000}, {23, 32407, 0, 1296000},
      {31, 41699, 0, 1296000}, {31, 1, 0, 2916000},    {32, 41703, 0, 2592000}, {35, 32711, 0, 2592000},
      {33, 32719, 0, 2592000}, {36, 32679, 0, 2916000}, {32, 1, 0, 2916000},    {34, 0, 0, 2592000},
      {43, 0, 0, 2592000},    {38, 0, 0, 2916000},    {27, 0, 0, 7776000},    {45, 0, 0, 7776000},
      {2, 0, 0, 950400},      {46, 0, 0, 950400},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeAbilityFor(c.viType, c.machineType, c.maxD1), c.want) << "viType " << c.viType;
  }
}

TEST(DecBuffers, SizesAndMemoryByBoard) {
  DecBufferPlan p = DecBuffersFor(0, 0);
  EXPECT_EQ(p.inputRingSize, 0x80000u);
  EXPECT_EQ(p.frameRingSize, 1u << 20);
  EXPECT_EQ(p.frameRingMem, DecMem::kMmz);
  EXPECT_EQ(p.jointBufSize, 327680u);
  p = DecBuffersFor(20, 3);
  EXPECT_EQ(p.inputRingSize, 0x1C0000u);
  EXPECT_EQ(p.frameRingSize, 2u << 20);
  EXPECT_EQ(p.jointBufSize, 1228800u);
  EXPECT_EQ(DecBuffersFor(47, 0).jointBufSize, 512000u);
  EXPECT_EQ(DecBuffersFor(31, 0).jointBufMem, DecMem::kHeap);
  EXPECT_EQ(DecBuffersFor(34, 0).frameRingMem, DecMem::kHeap);
  // Channels 15 and 16 sit on the two sides of the board 43 limit for heap memory.
  EXPECT_EQ(DecBuffersFor(43, 15).frameRingMem, DecMem::kHeap);
  EXPECT_EQ(DecBuffersFor(43, 16).frameRingMem, DecMem::kMmz);
}

TEST(DecStreamLimits, SizeAndTypeEdges) {
  struct Case {
    uint32_t enType, w, h;
    int32_t want;
  };
  // The failing sizes exceed one limit at a time, such as 5632 + 16 = 5648 in width, so each
  // comparison is tested alone. Type 97 has no row and fails at a tiny size.
  const Case cases[] = {
      {kDecTypeH264, 5632, 4224, 0}, {kDecTypeH264, 5648, 16, -2},   {kDecTypeH264, 5632, 4240, -2},
      {kDecTypeMpeg4, 1920, 1088, 0}, {kDecTypeMpeg4, 1936, 1088, -2}, {kDecTypeMjpeg, 4096, 4080, 0},
      {kDecTypeMjpeg, 4096, 4096, -2}, {97, 16, 16, -2},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckDecStreamLimits(c.enType, c.w, c.h), c.want) << c.enType << " " << c.w;
}

TEST(DecVdecBufSize, QuarterBoardsFloorAndNoWrap) {
  EXPECT_EQ(DecVdecBufSize(20, 1920, 1088, false), 1920u * 1088 * 3 / 2);
  EXPECT_EQ(DecVdecBufSize(34, 1920, 1088, false), 1920u * 1088 * 3 / 4);
  EXPECT_EQ(DecVdecBufSize(34, 1920, 1088, true), 1920u * 1088 * 3 / 2);
  EXPECT_EQ(DecVdecBufSize(0, 16, 16, false), 152064u);
  EXPECT_EQ(DecVdecBufSize(0, 0xFFFFFFFFu, 0xFFFFFFFFu, false), 0xFFFFFFFFu);
}

TEST(DecVdecZone, ByBoardAndChannel) {
  EXPECT_EQ(DecVdecZoneFor(22, 0), nullptr);
  EXPECT_STREQ(DecVdecZoneFor(41, 3), "ddr1");
  EXPECT_STREQ(DecVdecZoneFor(42, 1), "ddr1");
  EXPECT_EQ(DecVdecZoneFor(42, 2), nullptr);
  EXPECT_STREQ(DecVdecZoneFor(20, 2), "ddr1");
  EXPECT_EQ(DecVdecZoneFor(20, 7), nullptr);
}

TEST(VdecZoneRecs, CameraFirstThenFreeThenOwnThenDefault) {
  VdecZoneRec r[kVdecZoneRecCnt];
  VdecZoneRecsInit(r);
  EXPECT_EQ(r[2].vdecChn, kVdecZoneFree);
  EXPECT_EQ(VdecZoneRecTake(r, 32, true, 0), 0);
  EXPECT_EQ(VdecZoneRecTake(r, 33, true, 1), 1);  // record 0 taken: the others
  EXPECT_EQ(VdecZoneRecTake(r, 0, false, 2), 2);
  EXPECT_EQ(VdecZoneRecTake(r, 1, false, 3), 3);
  EXPECT_EQ(VdecZoneRecTake(r, 1, false, 4), 3);  // all taken: keeps its own
  EXPECT_EQ(VdecZoneRecTake(r, 5, false, 5), -1);  // default zone
  VdecZoneRecFree(r, 32);
  EXPECT_EQ(r[0].inUse, 0u);
  // Records 1 to 3 still belong to other channels, so the freed record 0 goes to a channel that is
  // not a camera.
  EXPECT_EQ(VdecZoneRecTake(r, 5, false, 5), 0);
}

TEST(VdecVpssPool, FullPoolAndBadGroup) {
  VdecVpssPool pool{};
  pool.count = 2;
  pool.entry[0] = {0, 40};
  pool.entry[1] = {0, 41};
  EXPECT_EQ(VdecVpssPoolGet(&pool), 40);
  EXPECT_EQ(VdecVpssPoolGet(&pool), 41);
  EXPECT_EQ(VdecVpssPoolGet(&pool), -1);
  VdecVpssPool before;
  memcpy(&before, &pool, sizeof(pool));
  EXPECT_EQ(VdecVpssPoolRelease(&pool, 128), -1);
  // Comparing the whole pool shows that the rejected group number changed no entry.
  EXPECT_EQ(memcmp(&before, &pool, sizeof(pool)), 0);
  EXPECT_EQ(VdecVpssPoolRelease(&pool, 7), -1);
  EXPECT_EQ(VdecVpssPoolRelease(&pool, 41), 0);
  EXPECT_EQ(VdecVpssPoolGet(&pool), 41);
  VdecVpssPool empty{};
  // The zeroed entries all hold group 0, so only the count of 0 keeps this release from finding a
  // match.
  EXPECT_EQ(VdecVpssPoolRelease(&empty, 0), -1);
}

TEST(VdecVpssPool, SizeByBoard) {
  EXPECT_EQ(VdecVpssPoolSize(20, 0, 4, 0), 4u);
  EXPECT_EQ(VdecVpssPoolSize(20, 0, 4, 8), 16u);
  EXPECT_EQ(VdecVpssPoolSize(43, 5, 4, 8), 8u);
  EXPECT_EQ(VdecVpssPoolSize(43, 0, 4, 8), 8u);
  EXPECT_EQ(VdecVpssPoolSize(41, 2, 4, 8), 24u);
  // Display mode 4 is past the doubled range, so the extra part is 8 instead of 16 and the size is
  // 8 + 8.
  EXPECT_EQ(VdecVpssPoolSize(41, 4, 4, 8), 16u);
}
