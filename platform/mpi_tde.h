// TDE module of the media platform stand-in: the two-dimensional engine. Jobs of
// fills, copies, resizes, anti-flicker copies and keyed blits on surfaces named by
// physical address; the operations run when the job ends. Every call is logged
// with its arguments and can be made to fail.
#pragma once

#include <cstdint>

#include "platform/mpi_types.h"

using TDE_HANDLE = HI_S32;

inline constexpr HI_S32 HI_ERR_TDE_INVALID_HANDLE = static_cast<HI_S32>(0xA0648005);
inline constexpr HI_S32 HI_ERR_TDE_INVALID_PARA = static_cast<HI_S32>(0xA0648006);
inline constexpr HI_S32 HI_ERR_TDE_JOB_TIMEOUT = static_cast<HI_S32>(0xA0648010);

inline constexpr HI_S32 TDE2_COLOR_FMT_ARGB1555 = 7;

struct TDE2_SURFACE_S {
  HI_U32 u32PhyAddr;
  HI_S32 enColorFmt;
  HI_U32 u32Height;
  HI_U32 u32Width;
  HI_U32 u32Stride;  // bytes
  HI_U32 pu8ClutPhyAddr;
  HI_BOOL bYCbCrClut;
  HI_BOOL bAlphaMax255;
  HI_BOOL bAlphaExt1555;
  HI_U8 u8Alpha0;
  HI_U8 u8Alpha1;
};

struct TDE2_RECT_S {
  HI_S32 s32Xpos;
  HI_S32 s32Ypos;
  HI_U32 u32Width;
  HI_U32 u32Height;
};

// Keyed blit: pixels of the foreground whose alpha bit is 1 leave the background.
struct TDE2_OPT_S {
  HI_BOOL bColorKey;
};

TDE_HANDLE HI_TDE2_BeginJob();
HI_S32 HI_TDE2_EndJob(TDE_HANDLE s32Handle, HI_BOOL bSync, HI_BOOL bBlock, HI_U32 u32TimeOut);
HI_S32 HI_TDE2_CancelJob(TDE_HANDLE s32Handle);
// Fills the rectangle with a 32-bit value: two ARGB1555 pixels, low half first.
HI_S32 HI_TDE2_QuickFill(TDE_HANDLE s32Handle, const TDE2_SURFACE_S* pstDst, const TDE2_RECT_S* pstDstRect,
                         HI_U32 u32FillData);
HI_S32 HI_TDE2_QuickCopy(TDE_HANDLE s32Handle, const TDE2_SURFACE_S* pstSrc, const TDE2_RECT_S* pstSrcRect,
                         const TDE2_SURFACE_S* pstDst, const TDE2_RECT_S* pstDstRect);
HI_S32 HI_TDE2_QuickResize(TDE_HANDLE s32Handle, const TDE2_SURFACE_S* pstSrc, const TDE2_RECT_S* pstSrcRect,
                           const TDE2_SURFACE_S* pstDst, const TDE2_RECT_S* pstDstRect);
HI_S32 HI_TDE2_QuickDeflicker(TDE_HANDLE s32Handle, const TDE2_SURFACE_S* pstSrc, const TDE2_RECT_S* pstSrcRect,
                              const TDE2_SURFACE_S* pstDst, const TDE2_RECT_S* pstDstRect);
HI_S32 HI_TDE2_EnableRegionDeflicker(HI_BOOL bRegionDeflicker);
HI_S32 HI_TDE2_Bitblit(TDE_HANDLE s32Handle, const TDE2_SURFACE_S* pstBackGround, const TDE2_RECT_S* pstBackGroundRect,
                       const TDE2_SURFACE_S* pstForeGround, const TDE2_RECT_S* pstForeGroundRect,
                       const TDE2_SURFACE_S* pstDst, const TDE2_RECT_S* pstDstRect, const TDE2_OPT_S* pstOpt);

HI_S32 HI_TDE2_Open();
void HI_TDE2_Close();

namespace plat {
void TdeReset();
}  // namespace plat
