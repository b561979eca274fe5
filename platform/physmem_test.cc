/*
 * Exercises the region allocator on a fresh 64 MiB file in a temporary folder for each test. The
 * cases cover placement and reuse, refusals at the edges, and data that outlasts a mapping.
 */
#include "platform/physmem.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

class PhysmemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/dspphysXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    // Must precede PhysAttach, which finds the file through this variable.
    setenv("DSPMEDIA_RUN", dir_.c_str(), 1);
    ASSERT_TRUE(plat::PhysCreate(dir_ + "/phys", 64u << 20));
  }
  void TearDown() override {
    // Unmaps before removing the file, and the file goes before the folder because rmdir needs it
    // empty.
    plat::PhysDetach();
    unlink((dir_ + "/phys").c_str());
    rmdir(dir_.c_str());
  }
  std::string dir_;
};

TEST_F(PhysmemTest, AllocatesAlignedDisjointRegionsAndFindsThemByName) {
  uint32_t a = 0, b = 0, c = 0;
  ASSERT_EQ(plat::PhysAlloc("ringA", 5000, 4096, &a), 0);
  ASSERT_EQ(plat::PhysAlloc("ringB", 100, 64, &b), 0);
  EXPECT_EQ(a % 4096, 0u);
  EXPECT_GE(a, plat::kPhysAllocBase);
  EXPECT_TRUE(b >= a + 5000 || b + 100 <= a);
  plat::PhysRegion r{};
  ASSERT_TRUE(plat::PhysFind("ringB", &r));
  EXPECT_EQ(r.base, b);
  EXPECT_EQ(r.size, 100u);
  // A freed hole is taken again first.
  ASSERT_EQ(plat::PhysFree(a), 0);
  ASSERT_EQ(plat::PhysAlloc("ringC", 4096, 4096, &c), 0);
  // The hole at the start is the lowest fit. The new region also takes over ringA's table slot, so
  // the old name is gone.
  EXPECT_EQ(c, a);
  EXPECT_FALSE(plat::PhysFind("ringA", nullptr));
}

TEST_F(PhysmemTest, RefusesWhatDoesNotFitAndTranslatesOnlyInside) {
  uint32_t p = 0;
  // As large as the whole file, but regions start 1 MiB in, so it cannot fit.
  EXPECT_EQ(plat::PhysAlloc("huge", 64u << 20, 16, &p), -1);
  EXPECT_EQ(plat::PhysAlloc("odd", 16, 48, &p), -1);  // not a power of two
  ASSERT_EQ(plat::PhysAllocAt("fixed", 0x200000, 0x1000), 0);
  EXPECT_EQ(plat::PhysAllocAt("overlap", 0x200800, 0x1000), -1);
  EXPECT_EQ(plat::PhysToVirt(0x200000, 0x1000) != nullptr, true);
  // Starts inside the file with only 4 bytes left.
  EXPECT_EQ(plat::PhysToVirt(plat::PhysSize() - 4, 8), nullptr);
  EXPECT_EQ(plat::PhysToVirt(0, 4), nullptr);  // the region table is not for callers
  auto* v = static_cast<uint8_t*>(plat::PhysToVirt(0x200000, 16));
  uint32_t back = 0;
  ASSERT_TRUE(plat::VirtToPhys(v + 8, &back));
  EXPECT_EQ(back, 0x200008u);
  int local = 0;
  EXPECT_FALSE(plat::VirtToPhys(&local, &back));
}

TEST_F(PhysmemTest, AnotherMappingSeesTheSameBytesAndRegions) {
  uint32_t p = 0;
  ASSERT_EQ(plat::PhysAlloc("shared", 64, 16, &p), 0);
  std::memcpy(plat::PhysToVirt(p, 5), "hello", 5);
  // Drops the mapping but not the file, so what is read back below comes from the shared file
  // through a new mapping.
  plat::PhysDetach();
  ASSERT_TRUE(plat::PhysAttach());  // as another process would
  plat::PhysRegion r{};
  ASSERT_TRUE(plat::PhysFind("shared", &r));
  EXPECT_EQ(std::memcmp(plat::PhysToVirt(r.base, 5), "hello", 5), 0);
}

}  // namespace
