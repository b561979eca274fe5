/*
 * Works out and applies the double-VPSS plan of one channel. Under two locks it undoes the old
 * CVBS and sub-encoder binds, derives a target size and rate from the main encoder or an HD
 * window, and sets pre-scaling and the main group's rate. The binding steps then place the
 * previews and the sub encoder, and what they chose decides whether the second group keeps its
 * input. Both groups are reset after the locks are released.
 */
#include "vin/vpss_double.h"

#include <cstdio>
#include <mutex>

#include "core/dsp_init_para.h"
#include "core/task_status.h"
#include "platform/mpi_venc.h"
#include "platform/mpi_vpss.h"
#include "venc/enc_aes_cmd.h"
#include "venc/enc_ctrl.h"
#include "vin/vi_cap_fps.h"
#include "vin/vpss_cvbs_win.h"
#include "vin/vpss_double_fields.h"
#include "vin/vpss_grp.h"
#include "vin/vpss_prescale.h"

namespace {

constexpr uint32_t kChanTaskBlock = 100;
constexpr uint32_t kMinTargetW = 1280, kMinTargetH = 720;
constexpr uint64_t kNoRateCtrlArea = 1280 * 720;  // at most this, the main group runs unthrottled
constexpr int32_t kMinGrpFps = 12;

void Count(uint32_t chan, uint32_t word) { BumpShared(g_TaskStatus[kChanTaskBlock + chan].pos[word]); }

bool IsCbr(HI_S32 m) { return m == VENC_RC_MODE_H264CBR || m == VENC_RC_MODE_H264CBRv2; }

// The encoder's target rate; a fractional rate counts as 1.
uint32_t TargetRate(const VENC_CHN_ATTR_S& a) {
  // Each mode other than the two CBR ones is read through the VBR attributes.
  const uint32_t f = IsCbr(a.enRcMode) ? a.stAttrH264Cbr.fr32TargetFrmRate : a.stAttrH264Vbr.fr32TargetFrmRate;
  return f > 0xFFFF ? 1 : f;
}

uint32_t Min(uint32_t a, uint32_t b) { return a < b ? a : b; }

// The second group takes the VI input when something needs it, else lets it go.
void FeedSecondGroup(const ViParam& p, bool need) {
  const MPP_CHN_S in = VpssPortChn(p.secondVpssGrp, 0);
  MPP_CHN_S cur{};
  const bool bound = HI_MPI_SYS_GetBindbyDest(&in, &cur) == HI_SUCCESS;
  if (need) {
    if (bound) return;
    const MPP_CHN_S vi{HI_ID_VIU, static_cast<HI_S32>(p.ViDev), static_cast<HI_S32>(p.ViChn)};
    if (HI_S32 r = HI_MPI_SYS_Bind(&vi, &in); r != HI_SUCCESS)
      printf("Func: %s, Line %d, HI_MPI_SYS_Bind err!s32Ret=0x%x\n", "ReconfigDoubleVpss", __LINE__, r);
    return;
  }
  if (bound) {
    if (HI_S32 r = HI_MPI_SYS_UnBind(&cur, &in); r != HI_SUCCESS)
      printf("Func: %s, Line %d, HI_MPI_SYS_UnBind err!s32Ret=0x%x\n", "ReconfigDoubleVpss", __LINE__, r);
  }
  HI_MPI_VPSS_ResetGrp(static_cast<HI_S32>(p.secondVpssGrp));
}

}  // namespace

int32_t ReconfigDoubleVpss(uint32_t chan) {
  if (!IsViChanServed(chan) || viParam[chan].bDoubleVpss != 1) return 0;
  ViParam& p = viParam[chan];
  const uint32_t subRec = chan + kSubRecordOffset;
  EncCtrl& mainEnc = encCtrl[chan];
  EncCtrl& subEnc = encCtrl[subRec];
  {
    std::unique_lock<OsalMutex> dv(viDoubleVpssLock[chan]);
    // These counters bracket the locks: 70 and 71 follow the two acquisitions, 82 and 83 the two
    // releases. A plan that stops at the group rate bumps only the first pair.
    Count(chan, 70);
    std::unique_lock<OsalMutex> pv(viDispLock[chan]);
    Count(chan, 71);

    // The old binds go first, because the steps below choose ports afresh and a destination must
    // be free before it is bound again.
    if (p.bShowOnDisp[kCvbsDisp]) UnBindVpssToCvbs(chan);
    UnBindVpssToSubEnc(chan);
    subEnc.bSubFromSecondVpss = kSubSrcNone;
    // This may change p.capFps, so it has to run before the capture rate is read below.
    ConfigViCapFps(chan);

    VENC_CHN_ATTR_S mainAttr{}, subAttr{};
    if (HI_S32 r = HI_MPI_VENC_GetChnAttr(static_cast<VENC_CHN>(mainEnc.VeChn), &mainAttr); r != HI_SUCCESS)
      printf("%s(%d):failed with %#x!\n", "ReconfigDoubleVpss", __LINE__, r);
    if (HI_S32 r = HI_MPI_VENC_GetChnAttr(static_cast<VENC_CHN>(subEnc.VeChn), &subAttr); r != HI_SUCCESS)
      printf("%s(%d):failed with %#x! encCtrl[%d].VeChn %d\n", "ReconfigDoubleVpss", __LINE__, r, subRec,
             subEnc.VeChn);
    const uint32_t cap = p.capFps;
    const uint32_t mainRate = TargetRate(mainAttr), subRate = TargetRate(subAttr);

    // A HD window on the main group keeps it at the input's size and rate.
    const bool hdOnMain = ChosenPrevGrp(p, 0) == kPrevMain || ChosenPrevGrp(p, 1) == kPrevMain;
    // For example, a 704x576 encoder is raised to 1280x720 and pre-scaled from a 1920x1080 input.
    // Both sides must end up smaller than the input, so a target of 1920x720 is not pre-scaled.
    uint32_t tw = hdOnMain ? p.width : mainAttr.stAttrH264e.u32PicWidth;
    uint32_t th = hdOnMain ? p.height : mainAttr.stAttrH264e.u32PicHeight;
    int32_t src = static_cast<int32_t>(cap);
    int32_t dst = static_cast<int32_t>(hdOnMain ? cap : Min(mainRate, cap));
    if (th < kMinTargetH) th = kMinTargetH;
    if (tw < kMinTargetW) tw = kMinTargetW;
    const uint32_t bPreScale = tw < p.width && th < p.height ? 1 : 0;
    ConfigMainVpssPreScale(chan, bPreScale, tw, th);

    if (src == dst || static_cast<uint64_t>(tw) * th <= kNoRateCtrlArea) {
      src = dst = -1;
    } else if (dst < kMinGrpFps && dst != -1 && src > kMinGrpFps - 1) {
      dst = kMinGrpFps;
    }
    const VPSS_FRAME_RATE_S rate{src, dst};
    if (HI_S32 r = HI_MPI_VPSS_SetGrpFrameRate(static_cast<HI_S32>(p.mainVpssGrp), &rate); r != HI_SUCCESS) {
      printf("Func: %s, Line %d, HI_MPI_VPSS_SetGrpFrameRate failed with %x!\n", "ReconfigDoubleVpss", __LINE__, r);
      // Returning here releases both locks through their destructors and leaves the sub encoder
      // and CVBS window unbound.
      return r;
    }
    // No rate control is stored as -1 converted to unsigned, that is 0xFFFFFFFF.
    p.grpSrcFps = static_cast<uint32_t>(src);
    p.grpDstFps = static_cast<uint32_t>(dst);

    // The HD windows are moved first, because the next step treats the ports they now use as
    // taken.
    ConfigHdPreview(chan, bPreScale, src, dst);
    uint32_t bCvbsOnSecond = 0;
    ConfigSubEncAndCvbsPreview(chan, bPreScale, src, dst, Min(subRate, cap), subAttr.stAttrH264e.u32PicHeight,
                               &bCvbsOnSecond);
    p.bCvbsOnSecond = bCvbsOnSecond;

    // This reads the results of the two binding steps, so it must come after them. A sub encoder
    // that is bound to the second group but not started does not count.
    const bool need = (subEnc.bRecvPic && subEnc.bSubFromSecondVpss == kSubSrcSecond) ||
                      CurPrevSrc(p, 0) == kPrevSecond || CurPrevSrc(p, 1) == kPrevSecond || bPreScale ||
                      bCvbsOnSecond;
    FeedSecondGroup(p, need);
    pv.unlock();
    Count(chan, 82);
    dv.unlock();
    Count(chan, 83);
  }
  // The resets run outside the locks and only when the whole plan went through.
  ResetVpss(p.mainVpssGrp);
  ResetVpss(p.secondVpssGrp);
  return 0;
}
