/*
 * Checks both halves of the module pools through their public calls: which slot is handed out,
 * what a full or empty pool answers, and what is refused with which log line. The pools are global
 * to the process, so the fixture clears them before each test.
 */
#include "core/module_pool.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class ModulePoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitModuleChan();
    InitModulePool();
  }
};

TEST_F(ModulePoolTest, GivenNumberTakenWhenFreeElseTheLowestFree) {
  uint32_t c = 99;
  ASSERT_EQ(QueModuleChanWithGivenNum(kPoolModVpss, 5, &c), 0);
  EXPECT_EQ(c, 5u);
  ASSERT_EQ(QueModuleChanWithGivenNum(kPoolModVpss, 5, &c), 0);  // taken: lowest free
  EXPECT_EQ(c, 0u);
  ASSERT_EQ(QueModuleChanWithGivenNum(kPoolModVpss, 130, &c), 0);  // outside the 128 groups
  EXPECT_EQ(c, 1u);
  ASSERT_EQ(QueModuleChan(kPoolModVpss, &c), 0);
  EXPECT_EQ(c, 2u);
  // Slots 0, 1, 2 and 5 are taken here, so freeing 1 makes it the lowest free slot again.
  ASSERT_EQ(DeQueModuleChan(kPoolModVpss, 1), 0);
  ASSERT_EQ(QueModuleChan(kPoolModVpss, &c), 0);
  EXPECT_EQ(c, 1u);
}

TEST_F(ModulePoolTest, FullPoolRefusesAndKeepsItsSlots) {
  uint32_t c = 0;
  for (uint32_t i = 0; i < 64; ++i) ASSERT_EQ(QueModuleChan(kPoolModVdec, &c), 0);
  EXPECT_EQ(c, 63u);
  // A marker value, to show that a refused request leaves the output untouched.
  c = 1234;
  EXPECT_EQ(QueModuleChan(kPoolModVdec, &c), -1);
  // Slot 3 is taken and the search for another finds none, so this fails too.
  EXPECT_EQ(QueModuleChanWithGivenNum(kPoolModVdec, 3, &c), -1);
  EXPECT_EQ(c, 1234u);
  ASSERT_EQ(DeQueModuleChan(kPoolModVdec, 40), 0);
  ASSERT_EQ(QueModuleChan(kPoolModVdec, &c), 0);
  EXPECT_EQ(c, 40u);
  // The other pools are apart: region handles run to 1,023.
  ASSERT_EQ(QueModuleChanWithGivenNum(kPoolModRgn, 1023, &c), 0);
  EXPECT_EQ(c, 1023u);
}

TEST_F(ModulePoolTest, UnknownModulesAndSlotsOutsideThePoolAreRefused) {
  uint32_t c = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(QueModuleChan(7, &c), -1);
  EXPECT_EQ(QueModuleChanWithGivenNum(7, 0, &c), -1);
  EXPECT_EQ(DeQueModuleChan(7, 0), -1);
  EXPECT_EQ(DeQueModuleChan(kPoolModGroup, 144), -1);
  // The slot number is unsigned, so -1 passed by mistake arrives as a huge number and fails the
  // same range test.
  EXPECT_EQ(DeQueModuleChan(kPoolModGroup, 0xFFFFFFFFu), -1);
  std::string out = testing::internal::GetCapturedStdout();
  // The line numbers are literals in the pool code, not real positions, so the text stays the same
  // when that code moves.
  EXPECT_EQ(out,
            "Func QueModuleChan line 136 modId 7 not supported\n"
            "Func QueModuleChanWithGivenNum line 199 modId 7 not supported\n"
            "Func DeQueModuleChan line 266 modId 7 not supported\n"
            "Func DeQueModuleChan modId 6 chan 144 outside the pool of 144\n"
            "Func DeQueModuleChan modId 6 chan 4294967295 outside the pool of 144\n");
}

TEST_F(ModulePoolTest, ValuePoolHandsBackWhatWasPut) {
  uint8_t v = 0;
  EXPECT_EQ(GetModulePool(0, &v), -1);  // empty
  // The values run from 10 to 137, so each differs from its index and fits a byte.
  for (uint32_t i = 0; i < kModulePoolEntries; ++i) ASSERT_EQ(PutModulePool(0, static_cast<uint8_t>(i + 10)), 0);
  EXPECT_EQ(PutModulePool(0, 1), -1);  // all 128 in use
  ASSERT_EQ(GetModulePool(0, &v), 0);
  EXPECT_EQ(v, 10);
  // The value lands in entry 0, ahead of 11 in entry 1, which is why it comes out next.
  ASSERT_EQ(PutModulePool(0, 200), 0);  // fills the entry just freed
  ASSERT_EQ(GetModulePool(0, &v), 0);
  EXPECT_EQ(v, 200);
  testing::internal::CaptureStdout();
  // One pool exists, so index 1 is already out of range; the capture only keeps the log lines out
  // of the test output.
  EXPECT_EQ(PutModulePool(1, 3), -1);
  EXPECT_EQ(GetModulePool(5, &v), -1);
  testing::internal::GetCapturedStdout();
}

}  // namespace
