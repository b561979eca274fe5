/*
 * Turns a machine variant into a set of video-buffer pools and brings the platform up with it.
 * InitSys takes the variant, chip index and 720 flag from g_pDspInitPara; BuildVbConf walks the
 * kLayouts table through Matches and copies the pools of the first fitting row; the result is
 * handed over before the buffer and system modules are initialised. Nothing is kept here between
 * calls, since the table is constant and the configuration is a local of InitSys. g_pDspInitPara
 * must point at a filled block before InitSys runs.
 */
#include "core/init_sys.h"

#include <cstdio>
#include <cstring>

#include "core/wire/dsp_init_para.h"
#include "platform/mpi_sys.h"
#include "platform/mpi_tde.h"

namespace {

constexpr uint32_t kMaxPoolCnt = 128;
constexpr uint32_t kPicAlign = 64;

// Frame sizes of the layouts (NV12 frames and their halves).
constexpr uint32_t k1080x2 = 3110400, k1088 = 3133440, k4M = 4177920, k1080 = 1382400, k720x2 = 1843200;
constexpr uint32_t kD1x2 = 829440, kD1 = 207360, kCif = 155520, kQcif = 38880, kBlk784 = 784;

// kAnyPos rows fit either chip; the other two values count only for the variants PosMatters names.
enum Pos : uint8_t { kAnyPos, kFirstChip, kFurtherChip };
enum Wide : uint8_t { kAnyWide, kNarrow, kWide720 };

struct Pool {
  uint32_t size;
  uint32_t count;
  const char* zone;
};

struct VbLayout {
  uint8_t viFirst, viLast;
  Pos pos;
  Wide wide;
  bool vcaBlocks;  // 3 more blocks per analysis channel in pool 0
  // Entries a row leaves out are zero, and BuildVbConf stops at the first zero count, so the pools
  // of a row must be listed without a gap.
  Pool pools[12];
};

constexpr const char* D = "";
constexpr const char* R = "ddr1";

// The first matching row wins.
constexpr VbLayout kLayouts[] = {
    {1, 1, kFirstChip, kAnyWide, false,
     {{k1080x2, 20, D}, {777600, 64, D}, {k1080x2, 20, R}, {777600, 64, R}, {kBlk784, 64, D}, {kBlk784, 64, R},
      {38016, 288, D}, {1048576, 40, D}}},
    {1, 1, kFurtherChip, kAnyWide, false,
     {{kD1x2, 96, D}, {kD1, 32, D}, {kD1x2, 96, R}, {kD1, 32, R}, {kBlk784, 64, D}, {kBlk784, 64, R}}},
    {8, 8, kFurtherChip, kAnyWide, false,
     {{k1080x2, 4, D}, {1572864, 10, D}, {kD1x2, 96, D}, {kCif, 64, D}, {kQcif, 64, D}, {kBlk784, 32, D},
      {kD1x2, 80, R}, {kD1, 40, R}, {kQcif, 40, R}, {kBlk784, 32, R}}},
    {20, 20, kAnyPos, kAnyWide, true,
     {{k1088, 24, D}, {kD1x2, 16, D}, {k1088, 24, R}, {kD1x2, 16, R}, {152064, 16, R}, {kBlk784, 16, D},
      {kBlk784, 16, R}}},
    {44, 45, kFurtherChip, kAnyWide, true,
     {{k1088, 26, D}, {kD1x2, 8, D}, {k4M, 26, R}, {k1080, 16, R}, {kD1x2, 8, R}, {kBlk784, 32, D},
      {kBlk784, 32, R}, {202752, 48, R}, {k4M, 1, D}, {k720x2, 1, D}}},
    {47, 47, kAnyPos, kAnyWide, true,
     {{k1080, 30, D}, {k720x2, 24, D}, {kD1x2, 25, D}, {202752, 16, D}, {kBlk784, 32, D}}},
    // The variants below are sized for their channels in the same form.
    {4, 4, kAnyPos, kWide720, false, {{k1080x2, 8, D}, {kD1x2, 64, D}, {kD1, 32, D}, {kBlk784, 32, D}}},
    {3, 3, kAnyPos, kAnyWide, false,
     {{kD1x2, 64, D}, {kD1, 32, D}, {kD1x2, 64, R}, {kD1, 32, R}, {kBlk784, 32, D}, {kBlk784, 32, R}}},
    {2, 7, kAnyPos, kAnyWide, false, {{kD1x2, 64, D}, {kD1, 32, D}, {kCif, 32, D}, {kBlk784, 32, D}}},
    {8, 9, kAnyPos, kAnyWide, false,
     {{k1080x2, 16, D}, {kD1x2, 64, D}, {k1080x2, 16, R}, {kD1x2, 64, R}, {kBlk784, 32, D}, {kBlk784, 32, R}}},
    {21, 45, kFirstChip, kAnyWide, true,
     {{k1088, 24, D}, {kD1x2, 16, D}, {k1088, 24, R}, {kD1x2, 16, R}, {kBlk784, 32, D}, {kBlk784, 32, R}}},
    {21, 48, kAnyPos, kAnyWide, true,
     {{k1088, 16, D}, {kD1x2, 24, D}, {k1088, 16, R}, {kD1x2, 24, R}, {kBlk784, 32, D}, {kBlk784, 32, R}}},
};

// Variants whose layouts differ between the first and a further chip.
bool PosMatters(uint32_t viType) {
  switch (viType) {
    case 1: case 8: case 9: case 21: case 25: case 26: case 27: case 30: case 33: case 36:
      return true;
    default:
      return viType >= 38 && viType <= 45;
  }
}

bool Matches(const VbLayout& l, uint32_t viType, uint32_t dspIdx, uint32_t support720) {
  if (viType < l.viFirst || viType > l.viLast) return false;
  // Position is compared only for the variants in PosMatters; for another variant a kFirstChip row
  // fits a further chip as well. Variant 22 on chip 1 takes the row for 21 to 45, while variant 21
  // on chip 1 skips that row and takes the one for 21 to 48.
  if (l.pos != kAnyPos && PosMatters(viType) && (l.pos == kFirstChip) != (dspIdx == 0)) return false;
  // Variant 4 with the flag set takes its own row; without it the search runs on to the row for 2
  // to 7.
  if (l.wide == kWide720 && !support720) return false;
  if (l.wide == kNarrow && support720) return false;
  return true;
}

}  // namespace

bool BuildVbConf(uint32_t viType, uint32_t dspIdx, uint32_t support720, uint32_t vcaChanNum, VB_CONF_S* pConf) {
  *pConf = {};
  pConf->u32MaxPoolCnt = kMaxPoolCnt;
  for (const VbLayout& l : kLayouts) {
    if (!Matches(l, viType, dspIdx, support720)) continue;
    for (uint32_t i = 0; i < 12 && l.pools[i].count; ++i) {
      pConf->astCommPool[i].u32BlkSize = l.pools[i].size;
      pConf->astCommPool[i].u32BlkCnt = l.pools[i].count;
      std::snprintf(pConf->astCommPool[i].acMmzName, kMmzZoneNameMax, "%s", l.pools[i].zone);
    }
    // With 4 analysis channels, pool 0 of variant 20 grows from 24 to 24 + 3 * 4 = 36 blocks.
    if (l.vcaBlocks) pConf->astCommPool[0].u32BlkCnt += 3 * vcaChanNum;
    return true;
  }
  printf("*********do not support viType %d*********\n", viType);
  return false;
}

int32_t InitSys(uint32_t vcaChanNum) {
  printf("func:%s, line:%d, vcaChanNum %d\n", "InitSys", 1377, vcaChanNum);
  const DspInitPara* dip = g_pDspInitPara;
  VB_CONF_S vb;
  BuildVbConf(dip->viType, dip->dspIdx, dip->support720, vcaChanNum, &vb);
  // The log shows the first five pools, unused ones as 0; a layout can fill up to ten.
  for (uint32_t i = 0; i < 5; ++i)
    printf("POOL ID:%d, u32BlkSize=%d, u32BlkCnt=%d\n", i, vb.astCommPool[i].u32BlkSize, vb.astCommPool[i].u32BlkCnt);
  // Pools can be configured only while the platform is down, so what an earlier run left up is
  // closed first. The results are not looked at, so a first run with nothing open goes on.
  HI_MPI_SYS_Exit();
  HI_MPI_VB_Exit();
  // The pools are configured, then initialised, and only then the system. A failing step logs its
  // code and returns -1 without undoing the steps before it; the two exits above do that on the
  // next call.
  if (HI_S32 r = HI_MPI_VB_SetConf(&vb); r != HI_SUCCESS) {
    printf("HI_MPI_VB_SetConf failed! s32Ret = 0x%x\n", r);
    return -1;
  }
  if (HI_S32 r = HI_MPI_VB_Init(); r != HI_SUCCESS) {
    printf("HI_MPI_VB_Init failed!s32Ret = 0x%x\n", r);
    return -1;
  }
  MPP_SYS_CONF_S sys{kPicAlign};
  if (HI_S32 r = HI_MPI_SYS_SetConf(&sys); r != HI_SUCCESS) {
    printf("conf : system config failed!s32Ret = 0x%x\n", r);
    return -1;
  }
  if (HI_S32 r = HI_MPI_SYS_Init(); r != HI_SUCCESS) {
    printf("sys init failed!s32Ret = 0x%x\n", r);
    return -1;
  }
  HI_TDE2_Open();
  return 0;
}
