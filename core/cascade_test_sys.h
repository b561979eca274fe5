// Tests of the cascade paths: the media platform's system started with one small
// pool, so that binds can be made.
#pragma once

#include <gtest/gtest.h>

#include "platform/mpi_sys.h"
#include "platform/mpi_vb.h"

inline void StartSysForTest() {
  VB_CONF_S vb{};
  vb.u32MaxPoolCnt = 1;
  vb.astCommPool[0].u32BlkSize = 4096;
  vb.astCommPool[0].u32BlkCnt = 2;
  MPP_SYS_CONF_S sys{64};
  HI_MPI_SYS_Exit();
  HI_MPI_VB_Exit();
  ASSERT_EQ(HI_MPI_VB_SetConf(&vb), HI_SUCCESS);
  ASSERT_EQ(HI_MPI_SYS_SetConf(&sys), HI_SUCCESS);
  ASSERT_EQ(HI_MPI_VB_Init(), HI_SUCCESS);
  ASSERT_EQ(HI_MPI_SYS_Init(), HI_SUCCESS);
}
