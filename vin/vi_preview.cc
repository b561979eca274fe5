// The preview binding of an input to a window of a display (commands 108 and 229):
// makes or breaks the bind from the capture side (VI channel, main or second VPSS
// group) to the window's VO channel and keeps the window flags of viParam. The
// remote channels of cascade position 0 take the paths of vi_preview_cascade_vi.cc
// and vi_preview_pciv.cc.
#include "vin/vi_preview.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include "core/cascade_chan_map.h"
#include "core/cascade_master.h"
#include "core/dsp_chan_counts.h"
#include "core/dsp_init_para.h"
#include "core/host_cmd.h"
#include "core/pciv_msg.h"
#include "core/task_status.h"
#include "platform/mpi_sys.h"
#include "platform/mpi_vpss.h"
#include "venc/enc_aes_cmd.h"
#include "venc/enc_ctrl.h"
#include "vin/vi_attr_reset.h"
#include "vin/vi_calls.h"
#include "vin/vi_param.h"
#include "vin/vi_preview_paths.h"
#include "vin/vi_start.h"
#include "vin/video_std.h"
#include "vin/vin_cmds.h"
#include "vin/vpss_cvbs_win.h"
#include "vin/vpss_double.h"
#include "vin/vpss_double_fields.h"
#include "vout/disp_chan.h"
#include "vout/disp_region.h"
#include "vout/vout_start.h"

namespace {

constexpr uint32_t kSdWinPort = 4;  // the VPSS port of a window on an SD display
constexpr uint32_t kAllEncDispCounter = 40;
constexpr uint32_t kChanTaskBlock = 100;
constexpr uint32_t kAllEncDispMsgType = 19;
constexpr int32_t kAllEncDispWaitMs = 2000;

}  // namespace

uint32_t g_PrevFullFrame[32][kPrevDispCnt];
uint32_t g_PrevZoomOn[32][kPrevDispCnt];

PrevScreen PreviewScreenOf(uint32_t disp) {
  const DspInitPara* dip = g_pDspInitPara;
  if (dip && dip->dspIdx == 0 && disp < dip->dispChanCnt && disp < kDispRecCnt) {
    const DispChanParam& rec = g_DispChanParam[disp];
    if (rec.voDev != kNoVoDev && rec.u32ScreenWidth != 0) return {rec.voDev, rec.u32ScreenWidth, rec.u32ScreenHeight};
  }
  const bool hd = IsHdVoDev(disp);
  return {disp, hd ? 1920u : 720u, hd ? 1080u : 576u};
}

uint32_t CascadeModeOf(uint32_t disp) { return disp < kVideoCascadeDisplays ? g_VideoCascadeInfo[disp].mode : 0; }

PrevPath PreviewPathOf(uint32_t chan, uint32_t disp) {
  const uint32_t owner = chan < kViParamCnt ? viParam[chan].ownerChip : kNoChip;
  if (g_pDspInitPara->dspIdx != 0 || owner == 0) return PrevPath::kLocal;
  if (owner >= kCascadePositions) return PrevPath::kNone;
  switch (CascadeModeOf(disp)) {
    case 1:
      return PrevPath::kCascadeVi;
    case 2:
      return PrevPath::kPciv;
    default:
      return PrevPath::kNone;
  }
}

int32_t StartVoIfNeeded(uint32_t dev, uint32_t chn) {
  plat::VoChnView v{};
  if (plat::VoChnState(static_cast<HI_S32>(dev), static_cast<HI_S32>(chn), &v) && v.enabled) return 0;
  return startVoChn(dev, chn);
}

int32_t ReadVoChnAttr(uint32_t dev, uint32_t chn, VO_CHN_ATTR_S* attr) {
  if (HI_S32 r = HI_MPI_VO_GetChnAttr(static_cast<HI_S32>(dev), static_cast<HI_S32>(chn), attr); r != HI_SUCCESS) {
    printf("HI_MPI_VO_GetChnAttr failed,err=%d!\n", r);
    return -1;
  }
  return 0;
}

void ResetCaptureOf(uint32_t chan) {
  if (chan < kViParamCnt && viParam[chan].ownerChip == g_pDspInitPara->dspIdx) ResetViChnAttr(chan);
}

int32_t DisableShownWindow(uint32_t chan, uint32_t disp) {
  ViParam& p = viParam[chan];
  const uint32_t dev = p.voDev[disp], chn = p.voChn[disp];
  if (HI_S32 r = HI_MPI_VO_DisableChn(static_cast<HI_S32>(dev), static_cast<HI_S32>(chn)); r != HI_SUCCESS) {
    printf("HI_MPI_VO_DisableChn,vo(%d,%d) ret=%x!\n", dev, chn, r);
    return -1;
  }
  g_PrevFullFrame[chan][disp] = 0;
  NoteDispSource(dev, chn, kDispSrcNone, 0, 0);
  p.bShowOnDisp[disp] = 0;
  return 0;
}

void StoreWindowRect(ViParam& p, uint32_t disp, const VO_CHN_ATTR_S& attr) {
  uint32_t x = static_cast<uint32_t>(attr.stRect.s32X);
  if (disp == 2 && x >= 8) x -= 8;
  p.dispRect[disp][0] = x;
  p.dispRect[disp][1] = static_cast<uint32_t>(attr.stRect.s32Y);
  p.dispRect[disp][2] = attr.stRect.u32Width;
  p.dispRect[disp][3] = attr.stRect.u32Height;
  // The 1080 windows of display 0 on the mux boards are laid out on a smaller
  // screen than the one shown: the stored rectangle is scaled to it.
  const DspInitPara* dip = g_pDspInitPara;
  const uint32_t vt = dip->viType, vga = dip->vgaMode[0];
  if (disp != 0 || (vt != 39 && vt != 46 && vt != 47)) return;
  uint32_t* r = p.dispRect[0];
  if (vga >= 109 && vga <= 115) {
    for (uint32_t i = 0; i < 4; ++i) {
      const uint64_t v = uint64_t{r[i]} * 3 + (i % 2 ? 2 : 0);
      r[i] = static_cast<uint32_t>((v / 2) & ~uint64_t{1});
    }
  } else if (vga == 105 && vt != 39) {
    for (uint32_t i : {1u, 3u}) r[i] = static_cast<uint32_t>(((uint64_t{r[i]} * 64 + 90) / 45) & ~uint64_t{1});
  }
}

namespace {

// Undoes the bind of a local window and disables its VO channel; 0 or -1.
int32_t CloseShownWindow(uint32_t chan, uint32_t disp) {
  ViParam& p = viParam[chan];
  const uint32_t dev = p.voDev[disp], chn = p.voChn[disp];
  const MPP_CHN_S dst = VoDest(dev, chn);
  {
    // The window's source is read back from the bind graph: the double-VPSS re-plan
    // may have moved the window to another group or port since it was opened.
    std::lock_guard<OsalMutex> g(viDispLock[chan]);
    MPP_CHN_S src{};
    if (HI_S32 r = HI_MPI_SYS_GetBindbyDest(&dst, &src); r != HI_SUCCESS) {
      printf("<%s>--HI_MPI_SYS_GetBindbyDest err!s32Ret=0x%x chan =%d enModId=%d s32DevId=%d s32ChnId=%d\n",
             "SetEncDspDisp", r, chan, dst.enModId, dst.s32DevId, dst.s32ChnId);
      return -1;
    }
    if (HI_S32 r = HI_MPI_SYS_UnBind(&src, &dst); r != HI_SUCCESS) {
      printf("%s(%d):failed with %#x!\n", "SetEncDspDisp", __LINE__, r);
      return -1;
    }
    NoteDispSource(dev, chn, kDispSrcNone, 0, 0);
    // An SD window that the re-plan gave a port of its own size leaves the port at
    // the group's size.
    const bool hdOr9 = IsHdVoDev(dev) || dev == 9;
    if (p.bDoubleVpss && !hdOr9 && src.enModId == HI_ID_VPSS && src.s32ChnId != static_cast<HI_S32>(kSdWinPort)) {
      VPSS_CHN_MODE_S m{};
      if (HI_MPI_VPSS_GetChnMode(src.s32DevId, src.s32ChnId, &m) == HI_SUCCESS) {
        m.enChnMode = VPSS_CHN_MODE_AUTO;
        if (HI_S32 r = HI_MPI_VPSS_SetChnMode(src.s32DevId, src.s32ChnId, &m); r != HI_SUCCESS)
          printf("%s(%d):failed with %#x!\n", "SetEncDspDisp", __LINE__, r);
      }
    }
  }
  return DisableShownWindow(chan, disp);
}

// Sets the field mode and the full-frame flag of an opening window; 0 or the
// failing field result.
int32_t SetWindowField(uint32_t chan, uint32_t disp, uint32_t dev, uint32_t chn, const VO_CHN_ATTR_S& attr) {
  ViParam& p = viParam[chan];
  const bool hdOr9 = IsHdVoDev(dev) || dev == 9;
  HI_S32 field = -1;
  if (attr.stRect.u32Height < p.height || DispWindowCount(disp) > 1) {
    g_PrevFullFrame[chan][disp] = 0;
    if (!hdOr9) field = VO_FIELD_BOTTOM;
  } else {
    g_PrevFullFrame[chan][disp] = 1;
    if (!hdOr9) field = p.vs == g_pDspInitPara->videoStd ? VO_FIELD_BOTH : VO_FIELD_BOTTOM;
    if (!p.bStaticMode) ResetCaptureOf(chan);
  }
  if (field < 0) return 0;
  return HI_MPI_VO_SetChnField(static_cast<HI_S32>(dev), static_cast<HI_S32>(chn), field);
}

bool SameChn(const MPP_CHN_S& a, const MPP_CHN_S& b) {
  return a.enModId == b.enModId && a.s32DevId == b.s32DevId && a.s32ChnId == b.s32ChnId;
}

// Moves the bind of `dest` from `from` to `to`; false (printed) when a step failed.
bool MoveBind(const MPP_CHN_S& from, const MPP_CHN_S& to, const MPP_CHN_S& dest) {
  if (HI_S32 r = HI_MPI_SYS_UnBind(&from, &dest); r != HI_SUCCESS) {
    printf("vpss unbind to vou ret=%#x src(%d,%d,%d) dest(%d,%d,%d)\n", r, from.enModId, from.s32DevId, from.s32ChnId,
           dest.enModId, dest.s32DevId, dest.s32ChnId);
    return false;
  }
  if (HI_S32 r = HI_MPI_SYS_Bind(&to, &dest); r != HI_SUCCESS) {
    printf("vpss bind to vou ret=%#x src(%d,%d,%d) dest(%d,%d,%d)\n", r, to.enModId, to.s32DevId, to.s32ChnId,
           dest.enModId, dest.s32DevId, dest.s32ChnId);
    return false;
  }
  return true;
}

// A VPSS port that a new window takes is freed first: the sub-stream encoder moves to
// port 0 of the second group, the channel's CVBS window to port 4 of the same group
// (the freed port goes back to the group's size). Caller holds viDispLock[chan].
void FreePortForWindow(uint32_t chan, uint32_t disp, const MPP_CHN_S& src) {
  ViParam& p = viParam[chan];
  if (src.enModId != HI_ID_VPSS) return;
  EncCtrl* sub = EncRecord(chan + kSubRecordOffset);
  if (sub && sub->bValid && sub->bEncoderMade && p.bDoubleVpss) {
    const MPP_CHN_S subDest{HI_ID_GROUP, static_cast<HI_S32>(sub->VeGroup), 0};
    MPP_CHN_S cur{};
    if (HI_MPI_SYS_GetBindbyDest(&subDest, &cur) == HI_SUCCESS && SameChn(cur, src) &&
        MoveBind(src, VpssPortChn(p.secondVpssGrp, 0), subDest))
      sub->bSubFromSecondVpss = kSubSrcSecond;
  }
  if (disp != kCvbsDisp && p.bShowOnDisp[kCvbsDisp] && src.s32ChnId != static_cast<HI_S32>(kSdWinPort)) {
    const MPP_CHN_S cvbs = VoDest(p.voDev[kCvbsDisp], p.voChn[kCvbsDisp]);
    MPP_CHN_S cur{};
    const MPP_CHN_S to = VpssPortChn(static_cast<uint32_t>(src.s32DevId), kSdWinPort);
    if (HI_MPI_SYS_GetBindbyDest(&cvbs, &cur) == HI_SUCCESS && SameChn(cur, src) && MoveBind(src, to, cvbs)) {
      VPSS_CHN_MODE_S m{};
      if (HI_MPI_VPSS_GetChnMode(src.s32DevId, src.s32ChnId, &m) == HI_SUCCESS) {
        m.enChnMode = VPSS_CHN_MODE_AUTO;
        HI_MPI_VPSS_SetChnMode(src.s32DevId, src.s32ChnId, &m);
      }
      RecordCvbsSource(p.voChn[kCvbsDisp], static_cast<uint32_t>(src.s32DevId), kSdWinPort);
    }
  }
}

}  // namespace

void ResetPreviewState() {
  for (auto& row : g_PrevFullFrame)
    for (auto& v : row) v = 0;
  for (auto& row : g_PrevZoomOn)
    for (auto& v : row) v = 0;
}

namespace {

// Refuses a channel this chip cannot show: on a further chip one it does not capture
// (or a closed one), on position 0 a closed local channel or a remote one on a
// display without a cascade path. True when refused.
bool RefusePreviewChan(const char* func, uint32_t chan, uint32_t disp, PrevPath path) {
  if (path == PrevPath::kNone) {
    printf("[%s] chan %u is captured by position %u and display %u has no cascade path to it\n", func, chan,
           viParam[chan].ownerChip, disp);
    return true;
  }
  if (path == PrevPath::kLocal && !IsViChanServed(chan)) {
    printf("[%s] chan %u is not captured by this chip or is closed\n", func, chan);
    return true;
  }
  return false;
}

// The local bind of an opening window (also every window of a further chip): the VI
// channel, or the chosen group's port, to the window's VO channel. 0 or -1.
int32_t BindLocalWindow(uint32_t chan, uint32_t disp, uint32_t dev, uint32_t voChn, bool hdOr9) {
  ViParam& p = viParam[chan];
  MPP_CHN_S src{};
  uint32_t grp = 0, port = 0;
  if (disp == 2 && !p.bStaticMode) {
    src = {HI_ID_VIU, static_cast<HI_S32>(p.ViDev), static_cast<HI_S32>(p.ViChn)};
  } else {
    grp = ChosenPrevGrp(p, disp) == kPrevSecond ? p.secondVpssGrp : p.mainVpssGrp;
    port = hdOr9 ? PrevPort(p, disp) : kSdWinPort;
    src = VpssPortChn(grp, port);
  }
  const MPP_CHN_S dst = VoDest(dev, voChn);
  {
    std::lock_guard<OsalMutex> g(viDispLock[chan]);
    FreePortForWindow(chan, disp, src);
    if (HI_S32 r = HI_MPI_SYS_Bind(&src, &dst); r != HI_SUCCESS) {
      printf("%s(%d):failed with %#x!\n", "SetEncDspDisp", __LINE__, r);
      return -1;
    }
  }
  if (HI_S32 r = HI_MPI_VO_SetChnFrameRate(static_cast<HI_S32>(dev), static_cast<HI_S32>(voChn),
                                           GetVoFrameRate(dev));
      r != HI_SUCCESS) {
    printf("HI_MPI_VO_SetChnFrameRate vo(%u,%u) failed with %#x\n", dev, voChn, r);
    return -1;
  }
  NoteDispSource(dev, voChn, kDispSrcLive, chan, grp);
  return 0;
}

}  // namespace

int32_t SetEncDspDisp(uint32_t chan, uint32_t disp, uint32_t voDev, uint32_t voChn, uint32_t bOpen,
                      uint32_t bFromHost) {
  const DspInitPara* dip = g_pDspInitPara;
  if (!bHaveCvbsVo && voDev != 0 && voDev != 1 && voDev != 8 && voDev != 9) {
    printf("[%s] bHaveCvbsVo = %d,chan=%d dispChan=%d not support\n", "SetEncDspDisp", bHaveCvbsVo, chan, disp);
    return 0;
  }
  if (chan >= g_DspChanCnt.encChanCnt || chan >= kViParamCnt || disp >= g_DspChanCnt.dispChanCnt ||
      disp >= kPrevDispCnt) {
    printf("[SetEncDspDisp] chan %u or display %u out of range (encChanCnt %u, dispChanCnt %u)\n", chan, disp,
           g_DspChanCnt.encChanCnt, g_DspChanCnt.dispChanCnt);
    return HOST_CMD_BAD_PARAM;
  }
  ViParam& p = viParam[chan];
  printf("[SetEncDspDisp] chan %d, viDev %d, voDev %d, voChn %d, bOpen %d dispChan %d\n", chan, p.ViDev, voDev,
         voChn, bOpen, disp);
  if (voChn >= kPrevVoChnCnt) {
    printf("[SetEncDspDisp] chan %u display %u: VO channel %u out of range 0 to %u\n", chan, disp, voChn,
           kPrevVoChnCnt - 1);
    return HOST_CMD_BAD_PARAM;
  }
  const PrevPath path = PreviewPathOf(chan, disp);
  if (RefusePreviewChan("SetEncDspDisp", chan, disp, path)) return HOST_CMD_BAD_PARAM;
  const bool hdOr9 = IsHdVoDev(voDev) || voDev == 9;
  if (hdOr9) p.bLargeWin[disp] = 1;
  if (dip->viType >= 20 && dip->viType <= 48 && dip->bDvs && hdOr9) {
    printf("[%s ]SDI DVS,chan=%d dispChan=%d not support\n", "SetEncDspDisp", chan, disp);
    return 0;
  }
  // A further chip shows the windows of a video-cascade display on its cascade VO
  // device, whose output position 0 takes in through its cascade VI channel.
  const bool pos0 = dip->dspIdx == 0;
  const uint32_t mode = CascadeModeOf(disp);
  const uint32_t dev = !pos0 && mode == 1 ? g_VideoCascadeInfo[disp].voDev : PreviewScreenOf(disp).voDev;
  VO_CHN_ATTR_S attr{};
  bool bSecond = false, pip = false;
  if (hdOr9) {
    if (ReadVoChnAttr(dev, voChn, &attr) != 0) return -1;
    pip = attr.u32Priority == 1;
    const uint64_t area = uint64_t{attr.stRect.u32Width} * attr.stRect.u32Height;
    const PrevScreen scr = PreviewScreenOf(disp);
    const uint64_t quarter = uint64_t{scr.width} * scr.height / 4;
    if (p.bDoubleVpss && !pip && area <= quarter) {
      bSecond = true;
      p.bLargeWin[disp] = 0;
    }
  }
  // A lone window on a further chip's cascade output fills it: VO channel 0.
  if (!pos0 && mode == 1 && voChn < kDispVoChnCnt && DispRegion[disp][voChn].bSingleWin) voChn = 0;

  if (!bOpen) {
    {
      std::lock_guard<OsalMutex> g(ViReconfigLock);
      ClearPrevImgKind(chan, disp, 0);
      ClearPrevImgKind(chan, disp, 1);
      SetPrevMaskBit(disp, chan, 0);
    }
    if (hdOr9) p.dispPathState[disp] = kPrevClosed;
  } else {
    if (hdOr9) p.dispPathState[disp] = (bSecond && p.bDoubleVpss) ? kPrevSecond : kPrevMain;
    SetPrevMaskBit(disp, chan, 1);
    RefreshPrevImg(chan, disp);
  }
  CurPrevSrc(p, disp) = ChosenPrevGrp(p, disp);

  if (path == PrevPath::kCascadeVi)
    return bOpen ? OpenCascadeViWindow(chan, disp, dev, voChn, pip) : CloseCascadeViWindow(chan, disp);
  // The windows of a further chip's mode-2 display are fed by the PCIV messages of
  // position 0.
  if (!pos0 && mode == 2) return 0;

  if (bOpen && StartVoIfNeeded(dev, voChn) != 0) return -1;
  if (ReadVoChnAttr(dev, voChn, &attr) != 0) return -1;

  if (!bOpen) {
    if (p.bShowOnDisp[disp]) {
      const int32_t r = path == PrevPath::kPciv ? ClosePcivWindow(chan, disp, bFromHost) : CloseShownWindow(chan, disp);
      if (r != 0) return -1;
    }
    ResetCaptureOf(chan);
    return 0;
  }

  if (p.bShowOnDisp[disp]) {
    printf("Func: %s, failed ! bDisp = TRUE\n", "SetEncDspDisp");
    return -1;
  }
  StoreWindowRect(p, disp, attr);
  if (int32_t r = SetWindowField(chan, disp, dev, voChn, attr); r != 0) return r;
  if (path == PrevPath::kPciv) {
    if (int32_t r = OpenPcivWindow(chan, disp, voChn, pip, bFromHost); r != 0) return r;
  } else if (BindLocalWindow(chan, disp, dev, voChn, hdOr9) != 0) {
    return -1;
  }
  p.voDev[disp] = dev;
  p.voChn[disp] = voChn;
  p.bShowOnDisp[disp] = 1;
  if (p.bDoubleVpss) {
    printf("SetEncDspDisp ReconfigDoubleVpss chan = %d\n", chan);
    ReconfigDoubleVpss(chan);
  }
  return 0;
}

int32_t HostSetEncDspDisp(uint32_t chan, uint32_t* pParam, uint8_t* pBody) {
  EncDispReq req;
  __builtin_memcpy(&req, pBody, sizeof(req));
  const uint32_t disp = req.disp;
  if (disp >= kPrevDispCnt) {
    printf("[HostSetEncDspDisp] chan %u: display %u out of range 0 to %u\n", chan, disp, kPrevDispCnt - 1);
    return HOST_CMD_BAD_PARAM;
  }
  return SetEncDspDisp(chan, disp, PreviewScreenOf(disp).voDev, req.voChn, *pParam & 0xFFFF, 1);
}

int32_t HostSetAllEncDspDisp(uint32_t, uint32_t*, uint8_t* pBody) {
  const uint32_t n = g_DspChanCnt.encChanCnt < kAllEncDispEntries ? g_DspChanCnt.encChanCnt : kAllEncDispEntries;
  uint32_t applied = 0, lastDisp = 0;
  for (uint32_t chan = 0; chan < n && chan < kViParamCnt; ++chan) {
    AllEncDispEntry e;
    __builtin_memcpy(&e, pBody + chan * sizeof(AllEncDispEntry), sizeof(e));
    // Position 0 applies every channel: the remote ones take their cascade paths.
    if (!e.bValid || viParam[chan].bClosed) continue;
    if (g_pDspInitPara->dspIdx != 0 && !IsViChanServed(chan)) continue;
    const uint32_t disp = e.req.disp;
    if (disp >= kPrevDispCnt) {
      printf("[HostSetAllEncDspDisp] chan %u: display %u out of range 0 to %u, entry skipped\n", chan, disp,
             kPrevDispCnt - 1);
      continue;
    }
    const uint32_t block = kChanTaskBlock + chan;
    if (block < kTaskStatusBlocks) BumpShared(g_TaskStatus[block].pos[kAllEncDispCounter]);
    SetEncDspDisp(chan, disp, PreviewScreenOf(disp).voDev, e.req.voChn, e.bOpen, 0);
    ++applied;
    lastDisp = disp;
  }
  // The further chips re-read the layout of a display that shows their pictures
  // through PCIV channels.
  if (applied && g_pDspInitPara->dspIdx == 0 && lastDisp < kVideoCascadeDisplays &&
      g_VideoCascadeInfo[lastDisp].mode == 2) {
    auto msg = std::make_unique<PcivMsg>();
    for (int32_t i = 0; i < g_RemoteChips.count && i < kMaxRemoteChips; ++i) {
      msg->head = {static_cast<uint32_t>(g_RemoteChips.ids[i]), kAllEncDispMsgType, 0, 0};
      if (SendMsgToSlave(msg.get(), PCIV_MSGPORT_CMD, 1, kAllEncDispWaitMs) != 0)
        printf("[HostSetAllEncDspDisp] chip %d did not answer the layout message\n", g_RemoteChips.ids[i]);
    }
  }
  return HOST_CMD_OK;
}
