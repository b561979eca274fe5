/*
 * Exercises the SYS and VB calls together with the media memory under them: start-up order,
 * refused configurations, binding, block hand-out, injected failures, the PTS clock and zone
 * accounting. Each test runs on the fixture, whose SetUp makes a new physical memory file, resets
 * the zones and stops SYS and VB. Tests that need both modules configure and start VB before SYS
 * and stop them in reverse. ASSERT marks steps that later lines build on, while EXPECT lets the
 * test go on.
 */
#include "platform/mpi_sys.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "platform/mmz.h"
#include "platform/mpi_sys_calls.h"
#include "platform/mpi_vb.h"
#include "platform/mpi_sys_test_fixture.h"
#include "platform/physmem.h"

namespace {

class MpiSysTest : public PhysRunFixture {
 protected:
  // Only pool 0 gets blocks; the zero counts of the other pools keep them out of use. The zone
  // name must fit acMmzName with its terminator, since strcpy does not check.
  static VB_CONF_S OnePool(const char* zone) {
    VB_CONF_S c{};
    c.u32MaxPoolCnt = 128;
    c.astCommPool[0].u32BlkSize = 829440;
    c.astCommPool[0].u32BlkCnt = 16;
    std::strcpy(c.astCommPool[0].acMmzName, zone);
    return c;
  }
};

TEST_F(MpiSysTest, StartsInOrderVideoBuffersThenSystem) {
  MPP_SYS_CONF_S sys{64};
  // Needs a process in which VB has not been configured yet: HI_MPI_VB_Exit keeps the
  // configuration, so after an earlier SetConf this Init would succeed.
  EXPECT_EQ(HI_MPI_VB_Init(), HI_ERR_VB_NOT_CONFIG);
  VB_CONF_S vb = OnePool("ddr1");
  ASSERT_EQ(HI_MPI_VB_SetConf(&vb), HI_SUCCESS);
  ASSERT_EQ(HI_MPI_SYS_SetConf(&sys), HI_SUCCESS);
  EXPECT_EQ(HI_MPI_SYS_Init(), HI_ERR_SYS_NOT_PERM);  // video buffers not up yet
  ASSERT_EQ(HI_MPI_VB_Init(), HI_SUCCESS);
  EXPECT_EQ(HI_MPI_VB_SetConf(&vb), HI_ERR_VB_BUSY);
  ASSERT_EQ(HI_MPI_SYS_Init(), HI_SUCCESS);
  EXPECT_EQ(HI_MPI_SYS_SetConf(&sys), HI_ERR_SYS_NOT_PERM);
  VB_CONF_S got{};
  ASSERT_EQ(HI_MPI_VB_GetConf(&got), HI_SUCCESS);
  EXPECT_EQ(got.astCommPool[0].u32BlkCnt, 16u);
  EXPECT_EQ(HI_MPI_SYS_Exit(), HI_SUCCESS);
  EXPECT_EQ(HI_MPI_VB_Exit(), HI_SUCCESS);
}

TEST_F(MpiSysTest, RefusesBadConfigurations) {
  MPP_SYS_CONF_S odd{48};
  EXPECT_EQ(HI_MPI_SYS_SetConf(&odd), HI_ERR_SYS_ILLEGAL_PARAM);
  EXPECT_EQ(HI_MPI_SYS_SetConf(nullptr), HI_ERR_SYS_NULL_PTR);
  VB_CONF_S vb = OnePool("nowhere");
  EXPECT_EQ(HI_MPI_VB_SetConf(&vb), HI_ERR_VB_ILLEGAL_PARAM);
  vb = OnePool("");
  vb.astCommPool[1].u32BlkCnt = 4;  // blocks of size 0
  // Pool 0 is valid here, so the refusal comes from pool 1.
  EXPECT_EQ(HI_MPI_VB_SetConf(&vb), HI_ERR_VB_ILLEGAL_PARAM);
  MPP_CHN_S chn{HI_ID_VPSS, 3, 0};
  EXPECT_EQ(HI_MPI_SYS_SetMemConf(&chn, "nowhere"), HI_ERR_SYS_ILLEGAL_PARAM);
  ASSERT_EQ(HI_MPI_SYS_SetMemConf(&chn, "ddr1"), HI_SUCCESS);
  // Starts with other text, so the comparison below proves that the call wrote the name.
  char zone[kMmzZoneNameMax] = "x";
  ASSERT_EQ(HI_MPI_SYS_GetMemConf(&chn, zone), HI_SUCCESS);
  EXPECT_STREQ(zone, "ddr1");
}

TEST_F(MpiSysTest, BindGraphGivesEachDestinationOneSource) {
  VB_CONF_S vb = OnePool("");
  MPP_SYS_CONF_S sys{64};
  ASSERT_EQ(HI_MPI_VB_SetConf(&vb), HI_SUCCESS);
  ASSERT_EQ(HI_MPI_VB_Init(), HI_SUCCESS);
  ASSERT_EQ(HI_MPI_SYS_SetConf(&sys), HI_SUCCESS);
  ASSERT_EQ(HI_MPI_SYS_Init(), HI_SUCCESS);
  MPP_CHN_S vi{HI_ID_VIU, 0, 2}, vi2{HI_ID_VIU, 0, 3}, vpss{HI_ID_VPSS, 5, 0}, vda{HI_ID_VDA, 0, 2};
  EXPECT_EQ(HI_MPI_SYS_Bind(&vi, &vpss), HI_SUCCESS);
  EXPECT_EQ(HI_MPI_SYS_Bind(&vi, &vda), HI_SUCCESS);  // one source, two destinations
  // The refused bind must leave the first source in place, which is why the lookup below expects
  // channel 2 and not 3.
  EXPECT_EQ(HI_MPI_SYS_Bind(&vi2, &vpss), HI_ERR_SYS_BUSY);
  MPP_CHN_S src{};
  ASSERT_EQ(HI_MPI_SYS_GetBindbyDest(&vpss, &src), HI_SUCCESS);
  EXPECT_EQ(src.s32ChnId, 2);
  // Unbinding needs the pair that is really bound, not just a bound destination.
  EXPECT_EQ(HI_MPI_SYS_UnBind(&vi2, &vpss), HI_ERR_SYS_UNEXIST);
  EXPECT_EQ(HI_MPI_SYS_UnBind(&vi, &vpss), HI_SUCCESS);
  EXPECT_EQ(HI_MPI_SYS_GetBindbyDest(&vpss, &src), HI_ERR_SYS_UNEXIST);
  HI_MPI_SYS_Exit();
  HI_MPI_VB_Exit();
}

TEST_F(MpiSysTest, VideoBufferBlocksComeFromTheFirstFittingPoolOfTheZone) {
  VB_CONF_S vb{};
  vb.u32MaxPoolCnt = 128;
  const struct {
    HI_U32 size, cnt;
    const char* zone;
  } pools[] = {{1000, 4, "ddr1"}, {600000, 1, ""}, {700000, 1, "ddr1"}, {900000, 1, ""}};
  for (size_t i = 0; i < std::size(pools); ++i) {
    vb.astCommPool[i].u32BlkSize = pools[i].size;
    vb.astCommPool[i].u32BlkCnt = pools[i].cnt;
    std::strcpy(vb.astCommPool[i].acMmzName, pools[i].zone);
  }
  EXPECT_EQ(HI_MPI_VB_GetBlock(VB_INVALID_POOLID, 100, nullptr), VB_INVALID_HANDLE);  // not started
  ASSERT_EQ(HI_MPI_VB_SetConf(&vb), HI_SUCCESS);
  ASSERT_EQ(HI_MPI_VB_Init(), HI_SUCCESS);
  // For ddr1, pool 0 is too small and pool 1 is in another zone, so 608256 bytes come from pool 2.
  // The null zone means the default one, where pool 1 with 600000 bytes is the first fit for
  // 506880.
  const VB_BLK a = HI_MPI_VB_GetBlock(VB_INVALID_POOLID, 608256, "ddr1");
  const VB_BLK b = HI_MPI_VB_GetBlock(VB_INVALID_POOLID, 506880, nullptr);
  ASSERT_NE(a, VB_INVALID_HANDLE);
  ASSERT_NE(b, VB_INVALID_HANDLE);
  EXPECT_EQ(HI_MPI_VB_Handle2PoolId(a), 2u);
  EXPECT_EQ(HI_MPI_VB_Handle2PoolId(b), 1u);
  EXPECT_NE(HI_MPI_VB_Handle2PhysAddr(a), 0u);
  EXPECT_NE(HI_MPI_SYS_Mmap(HI_MPI_VB_Handle2PhysAddr(a), 608256), nullptr);
  // Pool 2 is spent; pool 3 takes the next default-zone request that pool 1 cannot.
  EXPECT_EQ(HI_MPI_VB_GetBlock(VB_INVALID_POOLID, 608256, "ddr1"), VB_INVALID_HANDLE);
  const VB_BLK c = HI_MPI_VB_GetBlock(VB_INVALID_POOLID, 506880, "");
  EXPECT_EQ(HI_MPI_VB_Handle2PoolId(c), 3u);
  EXPECT_EQ(HI_MPI_VB_GetBlock(VB_INVALID_POOLID, 950000, nullptr), VB_INVALID_HANDLE);
  // Blocks a, b and c hold slots 0 to 2, so the next handle is 3.
  EXPECT_EQ(HI_MPI_VB_GetBlock(0, 1000, nullptr), 3u);  // a named pool, whatever its zone
  // A released block is free again; a stale handle names nothing.
  EXPECT_EQ(HI_MPI_VB_ReleaseBlock(a), HI_SUCCESS);
  EXPECT_EQ(HI_MPI_VB_ReleaseBlock(a), HI_ERR_VB_ILLEGAL_PARAM);
  EXPECT_EQ(HI_MPI_VB_Handle2PhysAddr(a), 0u);
  EXPECT_EQ(HI_MPI_VB_Handle2PoolId(12345), VB_INVALID_POOLID);
  // The release gave pool 2 its only block back, so the request that failed above now succeeds.
  EXPECT_EQ(HI_MPI_VB_Handle2PoolId(HI_MPI_VB_GetBlock(VB_INVALID_POOLID, 608256, "ddr1")), 2u);
  HI_MPI_VB_Exit();
}

TEST_F(MpiSysTest, InjectedFailuresAreReturnedAndLogged) {
  // The last argument is the number of calls that fail: two here, then the third succeeds. With -1
  // below, calls fail until the failures are cleared.
  plat::MpiInjectFailure("HI_MPI_SYS_GetCurPts", 0x1234, 2);
  HI_U64 pts = 0;
  EXPECT_EQ(HI_MPI_SYS_GetCurPts(&pts), 0x1234);
  EXPECT_EQ(HI_MPI_SYS_GetCurPts(&pts), 0x1234);
  EXPECT_EQ(HI_MPI_SYS_GetCurPts(&pts), HI_SUCCESS);
  plat::MpiInjectFailure("HI_MPI_SYS_SyncPts", -1, -1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(HI_MPI_SYS_SyncPts(5), -1);
  plat::MpiClearFailures();
  EXPECT_EQ(HI_MPI_SYS_SyncPts(5), HI_SUCCESS);
  auto log = plat::MpiCallLog();
  // Three GetCurPts and four SyncPts calls: failed calls are logged too. SetUp clears the log
  // after its own Exit calls, so they do not count.
  ASSERT_EQ(log.size(), 7u);
  EXPECT_EQ(log.front(), "HI_MPI_SYS_GetCurPts()");
  EXPECT_EQ(log.back(), "HI_MPI_SYS_SyncPts(5)");
}

// The host may send any 64-bit base (a link message of type 17): the clock runs on
// from it, wrapping as the counter does.
TEST_F(MpiSysTest, PtsRunsOnFromAnyBase) {
  // The last bases make the counter wrap within microseconds. Unsigned subtraction still gives the
  // time passed: with base 2^64 - 6 and pts 4 the difference is 10. The limit is one second.
  for (HI_U64 base : {HI_U64{0}, HI_U64{1234567}, HI_U64{1} << 63, ~HI_U64{0} - 5, ~HI_U64{0}}) {
    ASSERT_EQ(HI_MPI_SYS_InitPtsBase(base), HI_SUCCESS);
    HI_U64 pts = 0;
    ASSERT_EQ(HI_MPI_SYS_GetCurPts(&pts), HI_SUCCESS);
    EXPECT_LT(pts - base, HI_U64{1000000}) << base;
  }
}

TEST_F(MpiSysTest, MediaMemoryComesFromItsZoneInsideThePhysicalFile) {
  // The zone holds 1048576 bytes: one block of 600000 fits, but two would need 1200000.
  plat::MmzSetZone("ddr1", 1u << 20);
  HI_U32 phys = 0;
  void* virt = nullptr;
  ASSERT_EQ(HI_MPI_SYS_MmzAlloc(&phys, &virt, "streamBuf", "ddr1", 600000), HI_SUCCESS);
  EXPECT_EQ(virt, plat::PhysToVirt(phys, 600000));
  EXPECT_EQ(HI_MPI_SYS_Mmap(phys, 600000), virt);
  EXPECT_EQ(plat::MmzZoneUsed("ddr1"), 600000u);
  // The zone has no room for another; the default zone does.
  HI_U32 phys2 = 0;
  void* virt2 = nullptr;
  EXPECT_EQ(HI_MPI_SYS_MmzAlloc(&phys2, &virt2, "more", "ddr1", 600000), HI_ERR_SYS_NOMEM);
  EXPECT_EQ(HI_MPI_SYS_MmzAlloc_Cached(&phys2, &virt2, "more", nullptr, 600000), HI_SUCCESS);
  // The two blocks may lie in either order but must not overlap.
  EXPECT_TRUE(phys2 >= phys + 600000 || phys2 + 600000 <= phys);
  EXPECT_EQ(HI_MPI_SYS_MmzAlloc(&phys2, &virt2, "x", "nowhere", 16), HI_ERR_SYS_NOMEM);
  EXPECT_EQ(HI_MPI_SYS_MmzAlloc(&phys2, &virt2, "x", "", 0), HI_ERR_SYS_ILLEGAL_PARAM);
  ASSERT_EQ(HI_MPI_SYS_MmzFree(phys, virt), HI_SUCCESS);
  EXPECT_EQ(HI_MPI_SYS_MmzFree(phys, virt), HI_ERR_SYS_ILLEGAL_PARAM);
  EXPECT_EQ(plat::MmzZoneUsed("ddr1"), 0u);
  EXPECT_EQ(HI_MPI_SYS_MmzAlloc(&phys2, &virt2, "again", "ddr1", 600000), HI_SUCCESS);
  // The range would end beyond 32 bits, far outside the 64 MiB memory file of the fixture.
  EXPECT_EQ(HI_MPI_SYS_Mmap(0xFFFFFF00u, 4096), nullptr);
}

}  // namespace
