// The binding steps of the double-VPSS plan: HD previews, sub-stream encoder and
// CVBS window.
#include <cstdio>

#include "core/cascade_chan_map.h"
#include "core/data_block.h"
#include "core/dsp_init_para.h"
#include "platform/mpi_vpss.h"
#include "venc/enc_aes_cmd.h"
#include "venc/enc_ctrl.h"
#include "vin/vpss_cvbs_win.h"
#include "vin/vpss_double.h"
#include "vin/vpss_double_fields.h"
#include "vin/vpss_prescale.h"

namespace {

constexpr uint32_t kPorts = VPSS_MAX_CHN_NUM;
// Ports the CVBS window and the sub-stream encoder may take, by port.
constexpr uint8_t kCvbsPorts[kPorts] = {0, 1, 1, 1, 1};
// Port 0 is closed to both users, and port 4 is open to the CVBS window alone.
constexpr uint8_t kSubEncPorts[kPorts] = {0, 1, 1, 1, 0};

// The free ports of one group, kept separately for the two users. Take closes a port for both, so
// no port is handed out twice in one plan; a port number out of range is ignored.
struct PortTables {
  uint8_t cvbs[kPorts];
  uint8_t subEnc[kPorts];
  void Take(uint32_t port) {
    if (port < kPorts) cvbs[port] = subEnc[port] = 0;
  }
};

// Both ends of the range are included and the lowest free port wins; -1 means none is free.
int32_t FirstFree(const uint8_t* t, uint32_t from, uint32_t to) {
  for (uint32_t i = from; i <= to && i < kPorts; ++i)
    if (t[i]) return static_cast<int32_t>(i);
  return -1;
}

// The sub record of a channel when its encoder exists on this chip.
EncCtrl* SubEncoder(uint32_t chan) {
  EncCtrl* e = EncRecord(chan + kSubRecordOffset);
  return e && e->bValid && e->bEncoderMade ? e : nullptr;
}

MPP_CHN_S SubEncDest(const EncCtrl& sub) { return {HI_ID_GROUP, static_cast<HI_S32>(sub.VeGroup), 0}; }

// A channel owned by chip 0 shows its window on a local VO channel; for other owners the picture
// goes out through a PCIV channel.
MPP_CHN_S CvbsDest(const ViParam& p) {
  if (p.ownerChip == 0)
    return {HI_ID_VOU, static_cast<HI_S32>(p.voDev[kCvbsDisp]), static_cast<HI_S32>(p.voChn[kCvbsDisp])};
  return {HI_ID_PCIV, 0, static_cast<HI_S32>(p.pcivChn[kCvbsDisp])};
}

// Unlike the CVBS window, an HD window of another chip's channel goes to PCIV only when its
// display is in cascade mode 2.
MPP_CHN_S HdPrevDest(const ViParam& p, uint32_t d) {
  if (p.ownerChip != 0 && g_VideoCascadeInfo[d].mode == 2) return {HI_ID_PCIV, 0, static_cast<HI_S32>(p.pcivChn[d])};
  return {HI_ID_VOU, static_cast<HI_S32>(p.voDev[d]), static_cast<HI_S32>(p.voChn[d])};
}

// Finds and undoes whatever feeds `dest`; false when nothing could be found.
bool UnbindSource(const char* fn, const MPP_CHN_S& dest, MPP_CHN_S* was = nullptr) {
  MPP_CHN_S src{};
  HI_S32 r = HI_MPI_SYS_GetBindbyDest(&dest, &src);
  if (r != HI_SUCCESS) {
    printf("Func: %s, Line %d, HI_MPI_SYS_GetBindbyDest err!s32Ret=0x%x\n", fn, __LINE__, r);
    return false;
  }
  // A failed unbind is only logged and the result is still true, since a source was found.
  r = HI_MPI_SYS_UnBind(&src, &dest);
  if (r != HI_SUCCESS) printf("%s(%d):failed with %#x!\n", fn, __LINE__, r);
  if (was) *was = src;
  return true;
}

void SetPortMode(uint32_t grp, uint32_t port, HI_S32 mode, uint32_t w, uint32_t h) {
  VPSS_CHN_MODE_S m{mode, w, h, HI_FALSE, PIXEL_FORMAT_YUV_SEMIPLANAR_420};
  HI_S32 r = HI_MPI_VPSS_SetChnMode(static_cast<HI_S32>(grp), static_cast<HI_S32>(port), &m);
  if (r != HI_SUCCESS) printf("%s(%d):failed with %#x!\n", "ConfigSubEncAndCvbsPreview", __LINE__, r);
}

// Takes a port for the sub-stream encoder and binds it; the source word tells which
// group feeds it (kSubSrcNone when nothing could be bound).
void BindSubEnc(uint32_t chan, int32_t rate, uint32_t subFps, PortTables& mainT, PortTables& secT) {
  EncCtrl* sub = SubEncoder(chan);
  if (!sub) return;
  const ViParam& p = viParam[chan];
  uint32_t grp = 0, word = kSubSrcNone;
  int32_t port = -1;
  PortTables* owner = nullptr;
  if (rate < static_cast<int32_t>(subFps)) {
    if ((port = FirstFree(secT.subEnc, 0, kPorts - 1)) >= 0) grp = p.secondVpssGrp, word = kSubSrcSecond, owner = &secT;
  } else if ((port = FirstFree(mainT.subEnc, 0, kPorts - 1)) >= 0) {
    grp = p.mainVpssGrp, word = kSubSrcMain, owner = &mainT;
  } else if ((port = FirstFree(secT.subEnc, 0, kPorts - 1)) >= 0) {
    grp = p.secondVpssGrp, word = kSubSrcSecond, owner = &secT;
  }
  if (port < 0) {
    printf("chan %d que a vpss output port for subEnc faild\n", chan);
    return;
  }
  // The port is taken in the tables at once, so the CVBS window, which is placed next, cannot pick
  // it as well.
  owner->Take(static_cast<uint32_t>(port));
  const MPP_CHN_S src = VpssPortChn(grp, static_cast<uint32_t>(port));
  const MPP_CHN_S dest = SubEncDest(*sub);
  if (HI_S32 r = HI_MPI_SYS_Bind(&src, &dest); r != HI_SUCCESS) {
    printf("%s(%d):failed with %#x!\n", "ConfigSubEncAndCvbsPreview", __LINE__, r);
    return;
  }
  // The word changes only after a successful bind. On an earlier return it keeps the kSubSrcNone
  // that ReconfigDoubleVpss wrote.
  sub->bSubFromSecondVpss = word;
}

// Binds the CVBS window; returns its height (0 when no window size was set up).
uint32_t BindCvbs(uint32_t chan, bool sameRate, const PortTables& mainT, const PortTables& secT, uint32_t* pbOnSecond) {
  const ViParam& p = viParam[chan];
  uint32_t grp = p.mainVpssGrp;
  int32_t port = sameRate ? FirstFree(mainT.cvbs, 1, 3) : -1;
  if (port < 0 && (port = FirstFree(secT.cvbs, 1, 3)) >= 0) {
    grp = p.secondVpssGrp;
    *pbOnSecond = 1;
  }
  if (port < 0 && secT.cvbs[4]) port = 4;
  if (port < 0) {
    printf("chan %d que a vpss output port for cvbs faild\n", chan);
    return 0;
  }
  const MPP_CHN_S src = VpssPortChn(grp, static_cast<uint32_t>(port));
  const MPP_CHN_S dest = CvbsDest(p);
  uint32_t winH = 0;
  // Only the first chip records the source and sets the port size. On other chips the window is
  // just bound and the returned height stays 0.
  if (g_pDspInitPara->dspIdx == 0) {
    RecordCvbsSource(p.voChn[kCvbsDisp], grp, static_cast<uint32_t>(port));
    uint32_t w = 0, h = 0;
    if (port != 4) {
      if (GetCvbsWindowSize(chan, &w, &h) != 0) {
        printf("HI_MPI_VO_GetChnAttr failed,err=%d!\n", -1);
      } else {
        winH = h;
        // The port scales to the window itself, for example 352x288, and that height goes back to
        // the caller for the field selection.
        SetPortMode(grp, static_cast<uint32_t>(port), VPSS_CHN_MODE_USER, w, h);
      }
    }
  }
  if (HI_S32 r = HI_MPI_SYS_Bind(&src, &dest); r != HI_SUCCESS)
    printf("Func: %s, Line %d, HI_MPI_SYS_Bind err!s32Ret=0x%x\n", "ConfigSubEncAndCvbsPreview", __LINE__, r);
  return winH;
}

}  // namespace

// Moves the HD windows that currently sit on the wrong group to the other one and keeps their port
// numbers. Windows already on the right group, and displays without a window, are not touched.
void ConfigHdPreview(uint32_t chan, uint32_t bPreScale, int32_t src, int32_t dst) {
  if (!IsViChanInRange(chan)) return;
  ViParam& p = viParam[chan];
  // Equal rates include -1/-1, where no control is set. A pre-scaled main group still sends the
  // windows to the second group, which has the full-size input.
  const bool toMain = src == dst && !bPreScale;
  const uint32_t from = toMain ? kPrevSecond : kPrevMain;
  const uint32_t to = toMain ? kPrevMain : kPrevSecond;
  const uint32_t grp = toMain ? p.mainVpssGrp : p.secondVpssGrp;
  for (uint32_t d = 0; d < kHdPrevDisps; ++d) {
    if (CurPrevSrc(p, d) != from) continue;
    const uint32_t port = PrevPort(p, d);
    if (port >= kPorts) {
      printf("chan %d disp %d preview port %d out of range\n", chan, d, port);
      continue;
    }
    const MPP_CHN_S dest = HdPrevDest(p, d);
    // The result is ignored: a window that had no source is still bound to its new one.
    UnbindSource("ConfigHdPreview", dest);
    const MPP_CHN_S s = VpssPortChn(grp, port);
    if (HI_S32 r = HI_MPI_SYS_Bind(&s, &dest); r != HI_SUCCESS) {
      printf("%s(%d):failed with %#x!\n", "ConfigHdPreview", __LINE__, r);
      continue;
    }
    // The word is updated only once the bind holds. After a failure it still names the old group,
    // so the next plan tries the move again.
    CurPrevSrc(p, d) = to;
  }
}

// Hands out the ports that the HD windows left over, first to the sub encoder and then to the CVBS
// window, and finally sets the second group's field selection from what was placed.
void ConfigSubEncAndCvbsPreview(uint32_t chan, uint32_t bPreScale, int32_t src, int32_t dst, uint32_t subFps,
                                uint32_t subHeight, uint32_t* pbCvbsOnSecond) {
  uint32_t onSecond = 0;
  if (pbCvbsOnSecond) *pbCvbsOnSecond = 0;
  if (!IsViChanInRange(chan)) return;
  ViParam& p = viParam[chan];
  PortTables mainT, secT;
  for (uint32_t i = 0; i < kPorts; ++i) {
    mainT.cvbs[i] = secT.cvbs[i] = kCvbsPorts[i];
    mainT.subEnc[i] = secT.subEnc[i] = kSubEncPorts[i];
  }
  // Each window blocks its port only in the group that feeds it now, so the same port number stays
  // free in the other group.
  for (uint32_t d = 0; d < kHdPrevDisps; ++d) {
    if (CurPrevSrc(p, d) == kPrevMain) mainT.Take(PrevPort(p, d));
    if (CurPrevSrc(p, d) == kPrevSecond) secT.Take(PrevPort(p, d));
  }
  // When pre-scaling, this port of the second group already feeds the main group.
  if (bPreScale) secT.Take(VpssEncPort());

  // Without rate control the main group delivers every captured frame, so the capture rate stands
  // in for -1.
  const int32_t rate = dst == -1 ? static_cast<int32_t>(p.capFps) : dst;
  BindSubEnc(chan, rate, subFps, mainT, secT);

  uint32_t cvbsH = 0;
  if (p.bShowOnDisp[kCvbsDisp]) cvbsH = BindCvbs(chan, src == dst, mainT, secT, &onSecond);

  const EncCtrl* sub = SubEncoder(chan);
  // The selection becomes 1 only if nothing tall depends on the second group. With a 1080-line
  // input, a started 576-line sub encoder on it gives 0, as 1152 is more than 1080. A 288-line one
  // gives 1, provided there is no pre-scaling and the CVBS window is at most 540 lines high. No
  // window counts as height 0.
  HI_S32 capSel = 0;
  if (sub && sub->bRecvPic && sub->bSubFromSecondVpss == kSubSrcSecond && 2 * subHeight > p.height)
    capSel = 0;
  else if (!bPreScale && 2 * cvbsH <= p.height)
    capSel = 1;
  if (HI_S32 r = HI_MPI_VPSS_SetGrpField(static_cast<HI_S32>(p.secondVpssGrp), capSel); r != HI_SUCCESS)
    printf("Func: %s, Line %d, HI_MPI_VPSS_SetGrpField enCapSel=%d failed with %x!\n", "ConfigSubEncAndCvbsPreview",
           __LINE__, capSel, r);
  if (pbCvbsOnSecond) *pbCvbsOnSecond = onSecond;
}

void UnBindVpssToSubEnc(uint32_t chan) {
  if (!IsViChanInRange(chan)) return;
  // Without a valid, created sub encoder there is no destination to look up, so nothing is done.
  if (EncCtrl* sub = SubEncoder(chan)) UnbindSource("UnBindVpssToSubEnc", SubEncDest(*sub));
}

// Looks up the window's real source in the bind graph and does not rely on the recorded one. If
// nothing feeds the window, it logs that and leaves the port modes alone.
void UnBindVpssToCvbs(uint32_t chan) {
  if (!IsViChanInRange(chan)) return;
  const ViParam& p = viParam[chan];
  const MPP_CHN_S dest = CvbsDest(p);
  MPP_CHN_S src{};
  HI_S32 r = HI_MPI_SYS_GetBindbyDest(&dest, &src);
  if (r != HI_SUCCESS) {
    printf("<%s>HI_MPI_SYS_GetBindbyDest err!s32Ret=0x%x VpssGrp=%d\n", "UnBindVpssToCvbs", r, p.mainVpssGrp);
    return;
  }
  r = HI_MPI_SYS_UnBind(&src, &dest);
  if (r != HI_SUCCESS)
    PrintBindErr("vpss unbind to vou", r, src.enModId, src.s32DevId, src.s32ChnId, dest.enModId, dest.s32DevId,
                 dest.s32ChnId);
  // A port the window had set to its own size goes back to the group's size.
  if (g_pDspInitPara->dspIdx == 0 && src.enModId == HI_ID_VPSS && src.s32ChnId >= 0 && src.s32ChnId < 4) {
    VPSS_CHN_MODE_S m{};
    // The mode is read first and only its mode field replaced, so the port's other settings are
    // written back as they were.
    if (HI_MPI_VPSS_GetChnMode(src.s32DevId, src.s32ChnId, &m) == HI_SUCCESS) {
      m.enChnMode = VPSS_CHN_MODE_AUTO;
      if (HI_S32 s = HI_MPI_VPSS_SetChnMode(src.s32DevId, src.s32ChnId, &m); s != HI_SUCCESS)
        printf("%s(%d):failed with %#x!\n", "UnBindVpssToCvbs", __LINE__, s);
    }
  }
}
