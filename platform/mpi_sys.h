// SYS module of the media platform stand-in: init and exit, configuration, the
// memory zone of each platform object, the PTS clock, the bind graph, and media
// memory (MMZ) inside the run's physical memory.
#pragma once

#include "platform/mpi_types.h"

// Our own result codes of the SYS module.
inline constexpr HI_S32 HI_ERR_SYS_ILLEGAL_PARAM = static_cast<HI_S32>(0xA0028003);
inline constexpr HI_S32 HI_ERR_SYS_NULL_PTR = static_cast<HI_S32>(0xA0028006);
inline constexpr HI_S32 HI_ERR_SYS_NOT_CONFIG = static_cast<HI_S32>(0xA0028007);
inline constexpr HI_S32 HI_ERR_SYS_NOT_PERM = static_cast<HI_S32>(0xA0028009);
inline constexpr HI_S32 HI_ERR_SYS_NOMEM = static_cast<HI_S32>(0xA002800C);
inline constexpr HI_S32 HI_ERR_SYS_UNEXIST = static_cast<HI_S32>(0xA0028005);
inline constexpr HI_S32 HI_ERR_SYS_BUSY = static_cast<HI_S32>(0xA0028012);

// Module ids of the platform objects.
enum MOD_ID_E : HI_S32 {
  HI_ID_VDEC = 5,
  HI_ID_GROUP = 6,  // encoder group
  HI_ID_VENC = 7,
  HI_ID_VPSS = 8,
  HI_ID_VDA = 9,
  HI_ID_VOU = 15,
  HI_ID_VIU = 16,
  HI_ID_RGN = 18,
  HI_ID_AI = 20,
  HI_ID_AO = 21,
  HI_ID_AENC = 22,
  HI_ID_ADEC = 23,
  HI_ID_PCIV = 26,
};

// One platform object: module, device, channel.
struct MPP_CHN_S {
  HI_S32 enModId;
  HI_S32 s32DevId;
  HI_S32 s32ChnId;
};

struct MPP_SYS_CONF_S {
  HI_U32 u32AlignWidth;  // picture alignment, 16 to 1024, a power of two
};

inline constexpr HI_U32 kMmzZoneNameMax = 16;  // with the terminating zero

HI_S32 HI_MPI_SYS_SetConf(const MPP_SYS_CONF_S* pstSysConf);
HI_S32 HI_MPI_SYS_GetConf(MPP_SYS_CONF_S* pstSysConf);
HI_S32 HI_MPI_SYS_Init();
HI_S32 HI_MPI_SYS_Exit();

// The zone (null or "" the default zone) that the object's memory comes from.
HI_S32 HI_MPI_SYS_SetMemConf(const MPP_CHN_S* pstMppChn, const char* pcMmzName);
HI_S32 HI_MPI_SYS_GetMemConf(const MPP_CHN_S* pstMppChn, char* pcMmzName);

HI_S32 HI_MPI_SYS_InitPtsBase(HI_U64 u64PtsBase);
HI_S32 HI_MPI_SYS_SyncPts(HI_U64 u64PtsBase);
HI_S32 HI_MPI_SYS_GetCurPts(HI_U64* pu64CurPts);

// The bind graph: a destination has at most one source.
HI_S32 HI_MPI_SYS_Bind(const MPP_CHN_S* pstSrcChn, const MPP_CHN_S* pstDestChn);
HI_S32 HI_MPI_SYS_UnBind(const MPP_CHN_S* pstSrcChn, const MPP_CHN_S* pstDestChn);
HI_S32 HI_MPI_SYS_GetBindbyDest(const MPP_CHN_S* pstDestChn, MPP_CHN_S* pstSrcChn);

namespace plat {
// The source bound to `dest`, without a call-log entry (the media modules forward
// pictures along the graph with it); false when nothing is bound there.
bool SysFindSource(const MPP_CHN_S& dest, MPP_CHN_S* src);
}  // namespace plat

// Media memory from the zone `strZone` (null or "" the default zone) under the
// block name `strMmb`.
HI_S32 HI_MPI_SYS_MmzAlloc(HI_U32* pu32PhyAddr, void** ppVirtAddr, const char* strMmb, const char* strZone,
                           HI_U32 u32Len);
HI_S32 HI_MPI_SYS_MmzAlloc_Cached(HI_U32* pu32PhyAddr, void** ppVirtAddr, const char* strMmb, const char* strZone,
                                  HI_U32 u32Len);
HI_S32 HI_MPI_SYS_MmzFree(HI_U32 u32PhyAddr, void* pVirtAddr);
HI_S32 HI_MPI_SYS_MmzFlushCache(HI_U32 u32PhyAddr, void* pVirtAddr, HI_U32 u32Size);
// The mapping of physical memory; null outside it.
void* HI_MPI_SYS_Mmap(HI_U32 u32PhyAddr, HI_U32 u32Size);
HI_S32 HI_MPI_SYS_Munmap(void* pVirAddr, HI_U32 u32Size);
