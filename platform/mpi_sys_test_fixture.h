// Test fixture: a fresh run folder with its physical memory file, the media memory
// zones of the board and no pending platform failures.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/mmz.h"
#include "platform/mpi_sys.h"
#include "platform/mpi_sys_calls.h"
#include "platform/mpi_vb.h"
#include "platform/physmem.h"

class PhysRunFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/dspphysrunXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    run_ = tmpl;
    setenv("DSPMEDIA_RUN", run_.c_str(), 1);
    ASSERT_TRUE(plat::PhysCreate(run_ + "/phys", 64u << 20));
    plat::MmzReset();
    plat::MpiClearFailures();
    HI_MPI_SYS_Exit();
    HI_MPI_VB_Exit();
    plat::MpiClearCallLog();
  }
  void TearDown() override {
    plat::MmzReset();
    plat::MpiClearFailures();
    HI_MPI_SYS_Exit();
    HI_MPI_VB_Exit();
    plat::PhysDetach();
    std::string cmd = "rm -rf " + run_;
    if (std::system(cmd.c_str()) != 0) {
    }
  }
  // VB with one common pool of `cnt` blocks of `blkSize` bytes, then SYS.
  void InitVbAndSys(uint32_t maxPools, uint32_t blkSize, uint32_t cnt) {
    VB_CONF_S vb{};
    vb.u32MaxPoolCnt = maxPools;
    vb.astCommPool[0].u32BlkSize = blkSize;
    vb.astCommPool[0].u32BlkCnt = cnt;
    MPP_SYS_CONF_S sys{64};
    ASSERT_EQ(HI_MPI_VB_SetConf(&vb), HI_SUCCESS);
    ASSERT_EQ(HI_MPI_VB_Init(), HI_SUCCESS);
    ASSERT_EQ(HI_MPI_SYS_SetConf(&sys), HI_SUCCESS);
    ASSERT_EQ(HI_MPI_SYS_Init(), HI_SUCCESS);
  }
  std::string run_;
};
