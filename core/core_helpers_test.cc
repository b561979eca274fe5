// Build date, result headers, memory zones and video-buffer layouts.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/build_date.h"
#include "core/data_block.h"
#include "core/init_sys.h"
#include "core/mem_config.h"
#include "core/mmz_mem.h"
#include "core/sys_time.h"
#include "core/wire/dsp_init_para.h"
#include "core/wire/le.h"
#include "platform/clock.h"
#include "platform/mmz.h"
#include "platform/mpi_sys.h"
#include "platform/mpi_sys_calls.h"
#include "platform/mpi_sys_test_fixture.h"
#include "platform/physmem.h"

namespace {

// The result packs the year since 2000, the month and the day into separate bytes. The dates
// follow the form of __DATE__, which pads a one-digit day with a space. A null text buffer is
// allowed and leaves just the packed number.
TEST(BuildDateTest, PacksYearMonthDay) {
  char text[16];
  EXPECT_EQ(GetBuildDate(text, "Feb  2 2016"), 16u << 16 | 2u << 8 | 2u);
  EXPECT_STREQ(text, "build 160202");
  EXPECT_EQ(GetBuildDate(nullptr, "Dec 31 2023"), 23u << 16 | 12u << 8 | 31u);
  // An unknown month name yields 13, one past December. The shift binds tighter than the mask, so
  // this isolates the month byte.
  EXPECT_EQ(GetBuildDate(nullptr, "Foo 10 2020") >> 8 & 0xFF, 13u);
  EXPECT_EQ(GetBuildDate(text), GetBuildDate(nullptr, __DATE__));
}

// Reads the header back as raw bytes, so a moved or resized field fails here even if the code
// still compiles. The time starts at byte 12 in 16-bit fields, which puts its seventh value, 15,
// at byte 24.
TEST(DataBlockHeaderTest, FieldsLandAtTheirOffsets) {
  SysTime t{2024, 5, 3, 9, 13, 14, 15, 0};
  DataBlockHeader h;
  InitDataBlockHeaderEx(&h, 4088, 76, 7, 2, 0x11223344, &t, 5, 6);
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&h);
  EXPECT_EQ(wire::RdLe32(b), 0xDB1BD987u);
  EXPECT_EQ(b[4], 2);
  EXPECT_EQ(b[5], 7);
  EXPECT_EQ(wire::RdLe16(b + 6), 76);
  EXPECT_EQ(wire::RdLe32(b + 8), 0x11223344u);
  EXPECT_EQ(wire::RdLe16(b + 12), 2024);
  EXPECT_EQ(wire::RdLe16(b + 24), 15);
  EXPECT_EQ(wire::RdLe32(b + 28), 5u);
  EXPECT_EQ(wire::RdLe32(b + 32), 6u);
  EXPECT_EQ(wire::RdLe32(b + 36), 4088u);
  // The header still holds 5 and 6 in its extra words, so reading 0 afterwards shows that the
  // short form clears them.
  InitDataBlockHeader(&h, 9, 63, 1, 0, 0, &t);
  EXPECT_EQ(h.extra1, 0u);
  EXPECT_EQ(h.dataLen, 9u);
}

TEST(SysTimeTest, BreaksTheWallClockDownInUtc) {
  plat::SetWallClock(1700000000);  // 2023-11-14 22:13:20, a Tuesday
  SysTime t{};
  GetSysTime(&t);
  EXPECT_EQ(t.year, 2023);
  EXPECT_EQ(t.month, 11);
  EXPECT_EQ(t.day, 14);
  EXPECT_EQ(t.weekday, 2);
  EXPECT_EQ(t.hour, 22);
  EXPECT_EQ(t.minute, 13);
  EXPECT_EQ(t.zero, 0);
  // A failed clock read must give 0 and one printed line. The function name and the number 111 are
  // part of the compared text, so changing that message breaks this test.
  plat::MpiInjectFailure("HI_MPI_SYS_GetCurPts", 0x55);
  testing::internal::CaptureStdout();
  EXPECT_EQ(GetPts(), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "func GetPts line 111 HI_MPI_SYS_GetCurPts failed 0x55\n");
}

struct ZoneCase {
  int32_t mod;
  uint32_t number, viType, dspIdx, build;
  const char* zone;  // null: default
};

// Many rows come in pairs that sit on either side of a limit. For variant 33, decoder 3 gets the
// default zone and decoder 4 gets ddr1; for variant 39 the VPSS step lies between groups 4 and 5.
// Output 0 of variant 40 on chip 1 differs by the build argument alone, 3 against 1.
TEST(MemConfigTest, ZonesByModuleAndVariantGroup) {
  const ZoneCase cases[] = {
      {HI_ID_VDEC, 3, 5, 0, 0, nullptr},     {HI_ID_VDEC, 3, 8, 0, 0, "ddr1"},   {HI_ID_VDEC, 5, 20, 0, 0, nullptr},
      {HI_ID_VDEC, 7, 38, 0, 0, "ddr1"},     {HI_ID_VDEC, 7, 35, 0, 0, nullptr}, {HI_ID_VDEC, 3, 33, 0, 0, nullptr},
      {HI_ID_VDEC, 4, 33, 0, 0, "ddr1"},     {HI_ID_VENC, 3, 1, 0, 0, "ddr1"},   {HI_ID_GROUP, 2, 20, 0, 0, nullptr},
      {HI_ID_GROUP, 2, 42, 1, 0, "ddr1"},    {HI_ID_VPSS, 91, 20, 0, 0, nullptr}, {HI_ID_VPSS, 4, 20, 0, 0, "ddr1"},
      {HI_ID_VPSS, 4, 21, 1, 0, nullptr},    {HI_ID_VPSS, 5, 39, 0, 0, "ddr1"},  {HI_ID_VPSS, 4, 39, 0, 0, nullptr},
      {HI_ID_VDA, 2, 9, 0, 0, nullptr},      {HI_ID_PCIV, 2, 30, 0, 0, "ddr1"},  {HI_ID_VOU, 0, 46, 0, 0, "ddr_hd"},
      {HI_ID_VOU, 1, 2, 0, 0, "ddr1"},       {HI_ID_VOU, 0, 23, 0, 0, "hd"},     {HI_ID_VOU, 0, 23, 1, 0, "ddr1"},
      {HI_ID_VOU, 0, 40, 1, 3, "ddr1"},      {HI_ID_VOU, 0, 40, 1, 1, nullptr},  {HI_ID_VOU, 2, 28, 0, 0, "cvbs"},
      {HI_ID_VOU, 1, 44, 0, 0, "hd1"},       {HI_ID_VOU, 1, 42, 1, 0, "ddr1"},   {HI_ID_VOU, 0, 42, 1, 0, nullptr},
      {HI_ID_RGN, 1, 20, 0, 0, nullptr},
  };
  for (const ZoneCase& c : cases) {
    const char* z = MemConfigZone(c.mod, c.number, c.viType, c.dspIdx, c.build);
    SCOPED_TRACE(testing::Message() << "mod " << c.mod << " n " << c.number << " viType " << c.viType);
    if (c.zone) {
      // Ends the test on an unexpected null, because the string comparison after it needs a real
      // string.
      ASSERT_NE(z, nullptr);
      EXPECT_STREQ(z, c.zone);
    } else {
      EXPECT_EQ(z, nullptr);
    }
  }
}

// One configuration object is reused for every layout, so each call has to overwrite what the
// previous one left. A pool past the end of a layout, such as pool 8 here, must read as having no
// blocks.
TEST(VbLayoutTest, ListedLayoutsAndAnalysisBlocks) {
  VB_CONF_S c;
  ASSERT_TRUE(BuildVbConf(1, 0, 0, 0, &c));
  EXPECT_EQ(c.u32MaxPoolCnt, 128u);
  EXPECT_EQ(c.astCommPool[2].u32BlkSize, 3110400u);
  EXPECT_STREQ(c.astCommPool[2].acMmzName, "ddr1");
  EXPECT_EQ(c.astCommPool[7].u32BlkCnt, 40u);
  EXPECT_EQ(c.astCommPool[8].u32BlkCnt, 0u);
  ASSERT_TRUE(BuildVbConf(1, 1, 0, 0, &c));
  EXPECT_EQ(c.astCommPool[0].u32BlkSize, 829440u);
  ASSERT_TRUE(BuildVbConf(20, 0, 0, 2, &c));
  EXPECT_EQ(c.astCommPool[0].u32BlkCnt, 30u);
  ASSERT_TRUE(BuildVbConf(45, 2, 0, 0, &c));
  EXPECT_EQ(c.astCommPool[9].u32BlkSize, 1843200u);
  testing::internal::CaptureStdout();
  EXPECT_FALSE(BuildVbConf(99, 0, 0, 0, &c));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "*********do not support viType 99*********\n");
  // A refused variant must not leave the blocks of an earlier layout in pool 0.
  EXPECT_EQ(c.astCommPool[0].u32BlkCnt, 0u);
  // Covers the 38 variants from 1 to 48 without 10 to 19, alternating the second argument between
  // 0 and 1.
  for (uint32_t v = 1; v <= 48; ++v)
    if (v < 10 || v > 19) {
      EXPECT_TRUE(BuildVbConf(v, v % 2, 1, 1, &c)) << v;
    }
}

// Points the global parameter pointer at a block of its own and puts the old pointer back
// afterwards. That block is static and keeps its values between tests, so a test must set viType
// before it allocates.
class AllocMmzMemTest : public PhysRunFixture {
 protected:
  void SetUp() override {
    PhysRunFixture::SetUp();
    saved_ = g_pDspInitPara;
    g_pDspInitPara = &dip_;
  }
  void TearDown() override {
    g_pDspInitPara = saved_;
    PhysRunFixture::TearDown();
  }
  static inline DspInitPara dip_{};
  DspInitPara* saved_ = nullptr;
};

TEST_F(AllocMmzMemTest, NamesAndZonesByVariant) {
  dip_.viType = 43;
  uint32_t phys = 0;
  void* virt = nullptr;
  ASSERT_EQ(AllocMmzMem(4096, &phys, &virt, nullptr, 0), 0);
  ASSERT_EQ(AllocMmzMem(4096, &phys, &virt, "decBuf3", 0), 0);
  dip_.viType = 42;
  ASSERT_EQ(AllocMmzMem(4096, &phys, &virt, "Enc Osd Char", 1), 0);
  dip_.viType = 5;
  ASSERT_EQ(AllocMmzMem(4096, &phys, &virt, "streamBuf", 0), 0);
  // The list is in order of allocation. A null name becomes vbBuf, and on variant 43 the name
  // matters for the zone too: vbBuf goes to ddr1 while decBuf3 does not.
  auto blocks = plat::MmzBlocks();
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[0].name, "vbBuf");
  EXPECT_EQ(blocks[0].zone, "ddr1");
  EXPECT_EQ(blocks[1].zone, "");
  EXPECT_EQ(blocks[2].zone, "");
  EXPECT_EQ(blocks[3].zone, "");
  // Both outputs were overwritten by each allocation, so this checks the last block.
  EXPECT_EQ(virt, plat::PhysToVirt(phys, 4096));
}

TEST_F(AllocMmzMemTest, AnyPlatformFailureIsReportedAndNothingStored) {
  dip_.viType = 5;  // the default zone
  // Recognisable values, so that a write to either output on a failed call would show.
  uint32_t phys = 7;
  void* virt = &phys;
  // The positive code 1 is among them because any nonzero result counts as a failure, not just a
  // negative one, and is returned unchanged.
  for (HI_S32 code : {HI_FAILURE, HI_ERR_SYS_NOMEM, 1}) {
    plat::MpiInjectFailure("HI_MPI_SYS_MmzAlloc", code);
    testing::internal::CaptureStdout();
    EXPECT_EQ(AllocMmzMem(100, &phys, &virt, "x", 0), code);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Func: AllocMmzMem (100 bytes) failed\n");
    EXPECT_EQ(phys, 7u);
    EXPECT_EQ(virt, &phys);
  }
  // No failure is injected here: 2000 bytes are asked of a zone cut to 1000, so the refusal comes
  // from the allocator itself.
  plat::MmzSetZone("", 1000);
  testing::internal::CaptureStdout();
  EXPECT_NE(AllocMmzMem(2000, &phys, &virt, "big", 0), 0);  // the zone has no room
  testing::internal::GetCapturedStdout();
}

}  // namespace
