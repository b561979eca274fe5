/*
 * Starts, stops and re-rates single VI channels and switches the pre-scaling of VPSS groups.
 * StartViByChn writes the attributes and then enables the channel, except on TVI boards, where
 * enabling is left to enable_ViChan. ResetViChnAttrFor updates a channel in the order main
 * attributes, pre-scale, minor attributes, and stores each attribute record only once the platform
 * has taken it. The facts about a channel come from viParam.
 */
#include "vin/vi_chan_ctl.h"

#include <cstdio>
#include <mutex>

#include "core/dsp_init_para.h"
#include "platform/mpi_vpss.h"
#include "vin/vi_dev_attr.h"
#include "vin/video_std.h"

namespace {

constexpr uint32_t kVpssGrpCnt = 128;
// The last pre-scale state the platform accepted for each group. ConfigPreScale compares against
// it to avoid repeating a request.
uint8_t g_PreScaleOn[kVpssGrpCnt];

void PrintAttr(const char* word, const ViChnAttr& a) {
  printf("%s stCapRect(x=%d y=%d w=%d h=%d) stDestSize(w=%d h=%d) capsel=%d enPixFormat=%d bMirror=%d bFlip=%d "
         "bChromaResample=%d s32SrcFrameRate=%d s32FrameRate=%d\n",
         word, a.stCapRect.s32X, a.stCapRect.s32Y, a.stCapRect.u32Width, a.stCapRect.u32Height, a.stDestSize.u32Width,
         a.stDestSize.u32Height, a.enCapSel, a.enPixFormat, a.bMirror, a.bFlip, a.bChromaResample, a.s32SrcFrameRate,
         a.s32FrameRate);
}

// The main record's pixel format on the TVI boards.
int32_t TviPixFormat(uint32_t viType, uint32_t viChn, uint32_t capWidth) {
  // On variant 48, viChn 11 (odd) and 6 (6 mod 4 is 2) get 422, while 4 gets 420. On variant 46
  // the capture width counts as well: viChn 2 stays at 420 for widths 704 and 960.
  bool sp422 = false;
  if (viType == 46) sp422 = capWidth != 704 && capWidth != 960 && (viChn == 2 || viChn == 6);
  if (viType == 47) sp422 = viChn & 1;
  if (viType == 48) sp422 = (viChn & 1) || viChn % 4 == 2;
  return sp422 ? PIXEL_FORMAT_YUV_SEMIPLANAR_422 : PIXEL_FORMAT_YUV_SEMIPLANAR_420;
}

}  // namespace

int32_t StartViByChn(uint32_t chan, ViChnAttr* pMain, ViChnAttr* pMinor, uint32_t bCascade) {
  const DspInitPara* d = g_pDspInitPara;
  // A cascade start uses this fixed VI channel and has no ViParam record. p stays null, so capFps
  // and the minor attributes are left out for it.
  int32_t viChn = kCascadeViChn;
  ViParam* p = nullptr;
  if (!bCascade) {
    // A channel that is not served returns 0, which the caller cannot tell from a completed start.
    if (!IsViChanServed(chan)) return 0;
    p = &viParam[chan];
    viChn = static_cast<int32_t>(p->ViChn);
    const VideoStd& s = VideoStdOf(p->vs);
    // capFps is the input rate when the attribute is -1. A 960H input takes 30 or 25 from its
    // standard whatever the attribute says; other inputs take the attribute.
    if (pMain->s32FrameRate == -1)
      p->capFps = p->fps;
    else if (s.sizeClass == kClass960H)
      p->capFps = p->vs == kVsWd1Ntsc ? 30 : 25;
    else
      p->capFps = static_cast<uint32_t>(pMain->s32FrameRate);
  }
  // Written into the caller's record, so the caller sees the changed format after the call.
  if (IsTviViType(d->viType)) pMain->enPixFormat = TviPixFormat(d->viType, viChn, pMain->stCapRect.u32Width);
  HI_S32 r = HI_MPI_VI_SetChnAttr(viChn, pMain);
  if (r != HI_SUCCESS) {
    printf("Func: %s, HI_MPI_VI_SetChnAttr fail viChn %d, s32Ret %x\n", "StartViByChn", viChn, r);
    printf("chan=%d ViChn=%d vs=%d\n", chan, viChn, p ? p->vs : 0);
    PrintAttr("main", *pMain);
    return r;
  }
  // A channel in static mode runs on its main attributes alone.
  if (p && p->bStaticMode == 0) {
    r = HI_MPI_VI_SetChnMinorAttr(viChn, pMinor);
    if (r != HI_SUCCESS) {
      printf("Func: %s, HI_MPI_VI_SetChnMinorAttr fail viChn %d, s32Ret %x\n", "StartViByChn", viChn, r);
      printf("chan=%d ViChn=%d vs=%d\n", chan, viChn, p->vs);
      PrintAttr("main", *pMain);
      PrintAttr("sub", *pMinor);
      return r;
    }
  }
  // A 0 returned here means that the attributes are set, not that the channel is running.
  if (IsTviViType(d->viType)) return 0;
  r = HI_MPI_VI_EnableChn(viChn);
  if (r != HI_SUCCESS) {
    printf("Func: %s, HI_MPI_VI_EnableChn fail viChn %d, s32Ret %x\n", "StartViByChn", viChn, r);
    return r;
  }
  r = HI_MPI_VI_SetFrameDepth(viChn, 0);
  if (r != HI_SUCCESS) {
    printf("Func: %s, HI_MPI_VI_SetFrameDepth fail viChn %d, s32Ret %x\n", "StartViByChn", viChn, r);
    return r;
  }
  return 0;
}

int32_t enable_ViChan(uint32_t chan) {
  if (!IsViChanInRange(chan)) return 0;
  ViParam& p = viParam[chan];
  const int32_t viChn = static_cast<int32_t>(p.ViChn);
  HI_S32 r = HI_MPI_VI_EnableChn(viChn);
  if (r != HI_SUCCESS) {
    printf("Func: %s, HI_MPI_VI_EnableChn fail chan = %d viChn %d, s32Ret %x\n", "enable_ViChan", chan, viChn, r);
    return r;
  }
  uint32_t vt = g_pDspInitPara->viType;
  // HD channels of these two variants drop their minor attributes after enabling. A failure is
  // only printed and the start goes on.
  if (p.bHdMode == 1 && (vt == 46 || vt == 47)) {
    HI_S32 c = HI_MPI_VI_ClearChnMinorAttr(viChn);
    if (c != HI_SUCCESS)
      printf("Func: %s, HI_MPI_VI_ClearChnMinorAttr fail chan:%d viChn %d, s32Ret %x\n", "enable_ViChan", chan, viChn,
             c);
  }
  r = HI_MPI_VI_SetFrameDepth(viChn, 0);
  if (r != HI_SUCCESS) {
    printf("Func: %s,  HI_MPI_VI_SetFrameDepth fail chan %d,viChn %d, s32Ret %x\n", "enable_ViChan", chan, viChn, r);
    return r;
  }
  StoreShared(p.bChnEnabled, 1);  // command 228 and the mixed-board detection both start channels
  return 0;
}

int32_t StopViByChn(uint32_t chan) {
  if (chan >= kViParamCnt) return 0;
  ViParam& p = viParam[chan];
  HI_S32 r = HI_MPI_VI_DisableChn(static_cast<int32_t>(p.ViChn));
  if (r != HI_SUCCESS) printf("Func: %s, ViDev %d HI_MPI_VI_DisableChn %d fail,%x\n", "StopViByChn", p.ViDev, p.ViChn, r);
  // Cleared even when the disable call failed; the error reaches the caller through the return
  // value.
  StoreShared(p.bChnEnabled, 0);
  return r;
}

void ResetViChnAttrFor(uint32_t chan, uint32_t resCode, uint32_t encFps, uint32_t encVpssGrp) {
  if (!IsViChanInRange(chan) || viParam[chan].bStaticMode != 0) return;
  ViParam& p = viParam[chan];
  const bool sdCode = resCode == 0x1003 || resCode == 0x1004 || resCode == 0x1024;
  uint32_t e = 0;
  // Low rates are raised to 5, so 3 becomes 5 while 15 stays 15 and 0 stays 0. Values from 0x10000
  // up also become 5. For other resolution codes e stays 0.
  if (sdCode) e = ((encFps >= 1 && encFps <= 5) || encFps >= 0x10000) ? 5 : encFps;
  ViChnAttr main{}, minor{};
  FillViChnAttr(chan, &main, &minor);
  // Overrides the rate that FillViChnAttr chose, so this must follow the fill.
  main.s32FrameRate = static_cast<int32_t>(e);
  {
    std::lock_guard<OsalMutex> g(viAttrLock[chan]);
    HI_S32 r = HI_MPI_VI_SetChnAttr(static_cast<int32_t>(p.ViChn), &main);
    if (r != HI_SUCCESS) {
      printf("Func: %s, HI_MPI_VI_SetChnAttr fail viChn %d, s32Ret %x\n", "ResetViChnAttr", p.ViChn, r);
      printf("chan=%d ViChn=%d vs=%d\n", chan, p.ViChn, p.vs);
      PrintAttr("main", main);
      PrintAttr("main ", g_ViChnAttrMain[chan]);  // two blanks before the record
      return;
    }
    g_ViChnAttrMain[chan] = main;
  }
  // Pre-scaling is on only for an SD code with a rate below the input's: with fps 25, a rate of 15
  // turns it on and 25 turns it off. The result is not tested, since -1 can just mean that nothing
  // had to change.
  ConfigPreScale(chan, encVpssGrp, sdCode && e > 0 && e < p.fps);
  HI_S32 r = HI_MPI_VI_SetChnMinorAttr(static_cast<int32_t>(p.ViChn), &minor);
  if (r != HI_SUCCESS) {
    printf("Func: %s, HI_MPI_VI_SetChnMinorAttr fail viChn %d, s32Ret %x\n", "ResetViChnAttr", p.ViChn, r);
    printf("chan=%d ViChn=%d vs=%d\n", chan, p.ViChn, p.vs);
    PrintAttr("sub", minor);
    return;
  }
  g_ViChnAttrMinor[chan] = minor;
}

// Returns 0 only after a real change. Both bad parameters and a group already in the wanted state
// give -1, and a platform error is passed through.
int32_t ConfigPreScale(uint32_t chan, uint32_t vpssGrp, uint32_t bScale) {
  if (!IsViChanInRange(chan) || vpssGrp >= kVpssGrpCnt) {
    printf("Err Param!ConfigPreScale chan=%d,vppsGrpNum=%d,bScale=%d\n", chan, vpssGrp, bScale);
    return -1;
  }
  const ViParam& p = viParam[chan];
  // A channel in static mode is only reported here; the request still goes ahead.
  if (p.bStaticMode == 1) printf("Err bStaticMode! chan=%d bStaticMode=%d\n", chan, p.bStaticMode);
  const uint8_t want = bScale ? 1 : 0;
  if (g_PreScaleOn[vpssGrp] == want) return -1;
  // The zeroed record is the one sent to switch pre-scaling off. Switching on gives width 352 with
  // height 288 for PAL and 240 for other standards.
  VPSS_PRESCALE_INFO_S info{};
  if (want) info = {HI_TRUE, 2, {352, p.vs == kVsPal ? 288u : 240u}};
  HI_S32 r = HI_MPI_VPSS_SetPreScale(static_cast<HI_S32>(vpssGrp), &info);
  if (r != HI_SUCCESS) {
    printf("Func: %s, Line %d, HI_MPI_VPSS_SetPreScale failed with %x!\n", "ConfigPreScale", __LINE__, r);
    return r;
  }
  // Stored only after success, so a refused change is tried again on the next call.
  g_PreScaleOn[vpssGrp] = want;
  return 0;
}

void ResetPreScaleState() {
  for (uint8_t& s : g_PreScaleOn) s = 0;
}
