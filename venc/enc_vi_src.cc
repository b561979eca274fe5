#include "venc/enc_vi_src.h"

#include <mutex>

#include "core/dsp_init_para.h"
#include "platform/mpi_vi.h"
#include "vin/video_std.h"
#include "vin/vi_param.h"
#include "vin/vin_start.h"

void EncStdInfo(uint32_t vs, uint32_t* width, uint32_t* height, uint32_t* fps, uint32_t* bHd, uint32_t* sizeClass) {
  const VideoStd& s = VideoStdOf(vs);
  *width = s.width;
  *height = s.height;
  *fps = s.fps;
  *bHd = s.bHd;
  *sizeClass = s.sizeClass;
}

bool EncViSrcOf(uint32_t chan, EncViSrc* out) {
  if (chan >= kViParamCnt || !out) return false;
  const ViParam& v = viParam[chan];
  *out = {};
  // Until the input reports a standard, the host's video standard stands in.
  // The detection threads write these words while the encoder set-up reads them.
  uint32_t vs = LoadShared(v.vs);
  if (vs == kVsNone || !IsValidVs(vs)) vs = g_pDspInitPara && g_pDspInitPara->voStandard == kVsNtsc ? kVsNtsc : kVsPal;
  const VideoStd& s = VideoStdOf(vs);
  out->vs = vs;
  out->sizeClass = s.sizeClass;
  const uint32_t fps = LoadShared(v.fps), width = LoadShared(v.width), height = LoadShared(v.height);
  out->fps = fps ? fps : s.fps;
  out->width = width ? width : s.width;
  out->height = height ? height : s.height;
  out->bHd = LoadShared(v.bHdMode);
  out->ownerChip = v.ownerChip;
  out->bClosed = v.bClosed;
  out->bStaticMode = v.bStaticMode;
  out->mainVpssGrp = v.mainVpssGrp;
  out->bDoubleVpss = v.bDoubleVpss;
  out->secondVpssGrp = v.secondVpssGrp;
  out->viDev = v.ViDev;
  out->viChn = v.ViChn;
  return true;
}

bool EncIsHdViType(uint32_t vt) { return IsHdViType(vt); }

bool EncViThinnedRate(uint32_t chan, uint32_t* fps) {
  if (chan >= kViParamCnt || !fps) return false;
  VI_CHN_ATTR_S a{};
  {
    std::lock_guard<OsalMutex> g(viAttrLock[chan]);
    if (HI_MPI_VI_GetChnAttr(static_cast<HI_S32>(viParam[chan].ViChn), &a) != HI_SUCCESS) return false;
  }
  // -1 (and 0) switch the control off; so does a target at or above the source.
  if (a.s32FrameRate <= 0 || a.s32SrcFrameRate <= 0 || a.s32FrameRate >= a.s32SrcFrameRate) return false;
  *fps = static_cast<uint32_t>(a.s32FrameRate);
  return true;
}
