// PCIV module of the media platform stand-in: PCIe DMA between chips and the PCIV
// channels that carry pictures from one chip to another.
//
// DMA is a bounds-checked copy inside the run's shared physical memory.
#pragma once

#include "platform/mpi_types.h"

using PCIV_CHN = HI_S32;
inline constexpr HI_S32 PCIV_MAX_CHN_NUM = 128;
inline constexpr HI_U32 PCIV_MAX_BUF_NUM = 16;

inline constexpr HI_S32 HI_ERR_PCIV_INVALID_CHNID = static_cast<HI_S32>(0xA01A8002);
inline constexpr HI_S32 HI_ERR_PCIV_ILLEGAL_PARAM = static_cast<HI_S32>(0xA01A8003);
inline constexpr HI_S32 HI_ERR_PCIV_EXIST = static_cast<HI_S32>(0xA01A8004);
inline constexpr HI_S32 HI_ERR_PCIV_UNEXIST = static_cast<HI_S32>(0xA01A8005);
inline constexpr HI_S32 HI_ERR_PCIV_NULL_PTR = static_cast<HI_S32>(0xA01A8006);
inline constexpr HI_S32 HI_ERR_PCIV_NOT_PERM = static_cast<HI_S32>(0xA01A8009);
inline constexpr HI_S32 HI_ERR_PCIV_NOMEM = static_cast<HI_S32>(0xA01A800C);
inline constexpr HI_S32 HI_ERR_PCIV_BUSY = static_cast<HI_S32>(0xA01A8012);

// Channel attributes, as carried in the link messages that create PCIV channels.
struct PCIV_ATTR_S {
  HI_U32 u32Width;
  HI_U32 u32Height;
  HI_U32 u32Stride[3];
  HI_U32 u32Field;
  HI_U32 enPixelFormat;  // 19: semi-planar 4:2:0
  HI_U32 u32Count;       // buffers, at most PCIV_MAX_BUF_NUM
  HI_U32 u32BlkSize;     // bytes per buffer
  HI_U32 u32PhyAddr[PCIV_MAX_BUF_NUM];
  HI_S32 s32RemoteChip;
  HI_S32 s32RemotePcivChn;
  HI_U32 u32Reserved;
};
static_assert(sizeof(PCIV_ATTR_S) == 112);

struct PCIV_BASEWINDOW_S {
  HI_S32 s32ChipId;
  HI_U32 u32NpWinBase;
  HI_U32 u32PfWinBase;
  HI_U32 u32CfgWinBase;
};

struct PCIV_DMA_BLOCK_S {
  HI_U32 u32SrcAddr;
  HI_U32 u32DstAddr;
  HI_U32 u32BlkSize;
};

struct PCIV_DMA_TASK_S {
  HI_U32 u32Count;
  HI_BOOL bRead;
  PCIV_DMA_BLOCK_S* pBlock;
};

HI_S32 HI_MPI_PCIV_Create(PCIV_CHN pcivChn, const PCIV_ATTR_S* pAttr);
HI_S32 HI_MPI_PCIV_Destroy(PCIV_CHN pcivChn);
HI_S32 HI_MPI_PCIV_SetAttr(PCIV_CHN pcivChn, const PCIV_ATTR_S* pAttr);
HI_S32 HI_MPI_PCIV_GetAttr(PCIV_CHN pcivChn, PCIV_ATTR_S* pAttr);
HI_S32 HI_MPI_PCIV_Start(PCIV_CHN pcivChn);
HI_S32 HI_MPI_PCIV_Stop(PCIV_CHN pcivChn);
HI_S32 HI_MPI_PCIV_Malloc(HI_U32 u32BlkSize, HI_U32 u32BlkCnt, HI_U32 au32PhyAddr[]);
HI_S32 HI_MPI_PCIV_Free(HI_U32 u32BlkCnt, const HI_U32 au32PhyAddr[]);
HI_S32 HI_MPI_PCIV_GetBaseWindow(HI_S32 s32ChipId, PCIV_BASEWINDOW_S* pBaseWin);
HI_S32 HI_MPI_PCIV_DmaTask(PCIV_DMA_TASK_S* pTask);

namespace plat {
// The state of a PCIV channel: 0 none, 1 created, 2 started.
int32_t PcivChnState(PCIV_CHN pcivChn);
// Forgets every channel (between tests).
void PcivReset();
}  // namespace plat
