// VB module of the media platform stand-in: the common video-buffer pools.
#pragma once

#include "platform/mpi_sys.h"
#include "platform/mpi_types.h"

inline constexpr HI_S32 HI_ERR_VB_NULL_PTR = static_cast<HI_S32>(0xA0018006);
inline constexpr HI_S32 HI_ERR_VB_ILLEGAL_PARAM = static_cast<HI_S32>(0xA0018003);
inline constexpr HI_S32 HI_ERR_VB_NOT_CONFIG = static_cast<HI_S32>(0xA0018007);
inline constexpr HI_S32 HI_ERR_VB_BUSY = static_cast<HI_S32>(0xA0018012);

inline constexpr HI_U32 VB_MAX_COMM_POOLS = 16;
inline constexpr HI_U32 VB_MAX_POOLS = 256;

struct VB_CONF_S {
  HI_U32 u32MaxPoolCnt;
  struct {
    HI_U32 u32BlkSize;
    HI_U32 u32BlkCnt;
    char acMmzName[kMmzZoneNameMax];  // "" the default zone
  } astCommPool[VB_MAX_COMM_POOLS];
};

HI_S32 HI_MPI_VB_SetConf(const VB_CONF_S* pstVbConf);
HI_S32 HI_MPI_VB_GetConf(VB_CONF_S* pstVbConf);
HI_S32 HI_MPI_VB_Init();
HI_S32 HI_MPI_VB_Exit();

// Blocks of the common pools.
using VB_BLK = HI_U32;
using VB_POOL = HI_U32;
inline constexpr VB_BLK VB_INVALID_HANDLE = 0xFFFFFFFF;
inline constexpr VB_POOL VB_INVALID_POOLID = 0xFFFFFFFF;
// A block of at least `u32BlkSize` bytes from `Pool`, or with VB_INVALID_POOLID from
// the first common pool of the zone `pcMmzName` (null or "" the default zone) whose
// blocks are large enough and not all handed out; VB_INVALID_HANDLE when none.
VB_BLK HI_MPI_VB_GetBlock(VB_POOL Pool, HI_U32 u32BlkSize, const char* pcMmzName);
HI_S32 HI_MPI_VB_ReleaseBlock(VB_BLK Block);
// 0 for a handle that names no block.
HI_U32 HI_MPI_VB_Handle2PhysAddr(VB_BLK Block);
// VB_INVALID_POOLID for a handle that names no block.
VB_POOL HI_MPI_VB_Handle2PoolId(VB_BLK Block);

namespace plat {
// True between HI_MPI_VB_Init and HI_MPI_VB_Exit.
bool VbInited();
}  // namespace plat
