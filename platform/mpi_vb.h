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

namespace plat {
// True between HI_MPI_VB_Init and HI_MPI_VB_Exit.
bool VbInited();
}  // namespace plat
