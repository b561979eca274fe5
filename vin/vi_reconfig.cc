// Lock order (as in vi_param.h): the dispatcher's channel-configuration lock,
// ViReconfigLock, ViStdLock, the main then the sub encode record's lock, viFrameLock,
// viAttrLock. ConfigMixVi takes only the channel's viMixLock.
#include "vin/vi_reconfig.h"

#include <cstdio>
#include <mutex>

#include "analysis/nosignal_img.h"
#include "core/cascade_chan_map.h"
#include "core/cascade_vi_least.h"
#include "core/data_block.h"
#include "core/dispatcher.h"
#include "core/dsp_init_para.h"
#include "core/host_cmd.h"
#include "core/task_status.h"
#include "core/vi_type.h"
#include "platform/clock.h"
#include "platform/dev.h"
#include "platform/mpi_vo.h"
#include "venc/enc_ctrl.h"
#include "venc/enc_setup.h"
#include "vin/ad_requests.h"
#include "vin/vi_calls.h"
#include "vin/vi_chan_ctl.h"
#include "vin/vi_chip_dev.h"
#include "vin/vi_dev_attr.h"
#include "vin/vi_helpers.h"
#include "vin/vi_mux.h"
#include "vin/vi_status.h"
#include "vin/video_std.h"
#include "vin/vin_cmds.h"
#include "vin/vpss_grp.h"

namespace {

const DspInitPara* Dip() { return g_pDspInitPara; }
// The sub-stream's encode record and encoder group are found 32 above the channel's number;
// channel 3 has its sub-stream at 35.
constexpr uint32_t kSubRec = 32;

// Rebinds the destination `dst` from whatever feeds it to VI channel (dev, chn);
// `to` names the destination kind in the failure prints ("vda", "vpss").
void RebindToVi(const MPP_CHN_S& dst, uint32_t viDev, uint32_t viChn, const char* to) {
  char text[32];
  MPP_CHN_S src{};
  // The old source is asked from the bind graph because ConfigMixVi has already overwritten the
  // channel's ViDev and ViChn with the new ones.
  if (HI_S32 r = HI_MPI_SYS_GetBindbyDest(&dst, &src); r == HI_SUCCESS) {
    // A failed unbind is only printed; the new bind is still tried, and reports its own failure.
    if (HI_S32 u = HI_MPI_SYS_UnBind(&src, &dst)) {
      std::snprintf(text, sizeof(text), "vi unbind to %s", to);
      PrintBindErr(text, u, src.enModId, src.s32DevId, src.s32ChnId, dst.enModId, dst.s32DevId, dst.s32ChnId);
    }
  } else if (dst.enModId == HI_ID_VPSS) {
    // A VPSS group without a source is reported, while a VDA channel without one is passed over
    // silently. Both are then bound.
    printf("<%s>HI_MPI_SYS_GetBindbyDest line %d err!s32Ret=%#x VpssGrp=%d\n", "ConfigMixVi", __LINE__, r,
           dst.s32DevId);
  }
  MPP_CHN_S vi{HI_ID_VIU, static_cast<HI_S32>(viDev), static_cast<HI_S32>(viChn)};
  if (HI_S32 r = HI_MPI_SYS_Bind(&vi, &dst)) {
    std::snprintf(text, sizeof(text), "vi bind to %s", to);
    PrintBindErr(text, r, vi.enModId, vi.s32DevId, vi.s32ChnId, dst.enModId, dst.s32DevId, dst.s32ChnId);
  }
}

// The channel switches between its SD and HD decoder paths by a board GPIO: the
// board table gave it a path-switch word.
bool HasPathSwitch(const ViParam& p) { return p.pathGpio != 0; }

void HdPathOn(uint32_t chan, bool on) {
  ViParam& p = viParam[chan];
  CtrlHdSignal(p.hdAdChip, p.hdAdChn, on);
}

// The SD decoder chip and input of `chan` counted from the SD chips' channel count:
// on the cascade variants chip `sdChipIdx` and the channel's place in this chip's
// range, elsewhere the channel number itself.
void SdChipByCount(uint32_t chan, uint32_t* chip, uint32_t* chn) {
  const ViParam& p = viParam[chan];
  // A count of zero is replaced by 1, so the divisions below cannot divide by zero.
  const uint32_t per = g_AdChip.sdChansPerChip ? g_AdChip.sdChansPerChip : 1;
  // With 4 inputs per chip, channel 13 is chip 3, input 1 by its plain number. On a cascade
  // variant whose range starts at 8, the input is (13 - 8) % 4 = 1 and the chip comes from the
  // channel's record.
  if (IsCascadeViType(Dip()->viType)) {
    const uint32_t first = g_pLocalChanRange ? g_pLocalChanRange->first : 0;
    *chip = p.sdChipIdx;
    *chn = (chan - first) % per;
  } else {
    *chip = chan / per;
    *chn = chan % per;
  }
}

// The chip and input of the 960H request: the board table's on models 31-48.
void SdChipOf960H(uint32_t chan, uint32_t* chip, uint32_t* chn) {
  const uint32_t vt = Dip()->viType;
  if (vt >= 31 && vt <= 48) {
    *chip = viParam[chan].sdAdChip;
    *chn = viParam[chan].sdAdChn;
    return;
  }
  SdChipByCount(chan, chip, chn);
}

}  // namespace

// Chooses the SD or HD input from the standard in p.vs, so the caller must have stored the new
// standard first. Models outside 31 to 48 are left untouched. Failures further down are printed,
// not returned: the result is 0 in every case.
int32_t ConfigMixVi(uint32_t chan) {
  const DspInitPara* d = Dip();
  if (d->viType < 31 || d->viType > 48) return 0;
  std::lock_guard<OsalMutex> g(viMixLock[chan]);
  ViParam& p = viParam[chan];
  const uint32_t h = VideoStdOf(p.vs).bHd;
  StoreShared(p.bHdMode, h);  // command 228 runs this beside the detection thread
  // With a path switch the channel keeps its VI device and channel and only the GPIO selects the
  // decoder. Without one, SD and HD arrive on different VI channels, so the consumers have to be
  // rebound.
  if (HasPathSwitch(p)) {
    if (h) {
      // The SD output goes off before the GPIO flips and the HD path opens after it; the SD branch
      // mirrors this order. Keep it, so that this function does not have both paths on at once.
      CtrlSdSignal(p.sdAdChip, p.sdAdChn, 0);
      // GpioLevel gives the level that selects SD, so HD takes its inverse.
      SetZevioGpio(GpioRow(p.pathGpio), GpioBit(p.pathGpio), !GpioLevel(p.pathGpio));
      // The HD path is opened only while a signal is present, and the equaliser is armed before
      // it. On signal loss the path is closed although the channel stays in HD mode.
      if (!LoadShared(p.bLossSig)) {
        ArmEqualiser(chan);
        HdPathOn(chan, true);
      } else {
        HdPathOn(chan, false);
      }
    } else {
      HdPathOn(chan, false);
      SetZevioGpio(GpioRow(p.pathGpio), GpioBit(p.pathGpio), GpioLevel(p.pathGpio));
      CtrlSdSignal(p.sdAdChip, p.sdAdChn, 1);
    }
  } else {
    if (h) {
      if (!LoadShared(p.bLossSig)) {
        ArmEqualiser(chan);
        HdPathOn(chan, true);
        printf("chan = %d,open Hd\n", chan);
      } else {
        HdPathOn(chan, false);
        printf("chan = %d,close Hd\n", chan);
      }
      p.ViDev = p.hdViDev;
      p.ViChn = p.hdViChn;
    } else {
      printf("chan = %d,shutdown Hd\n", chan);
      HdPathOn(chan, false);
      p.ViDev = p.sdViDev;
      p.ViChn = p.sdViChn;
    }
    // These rebinds read ViDev and ViChn, so they must follow the assignments above. Motion
    // analysis and each VPSS group of the channel move together; one left out would keep the old
    // input's picture.
    RebindToVi({HI_ID_VDA, 0, static_cast<HI_S32>(p.vdachan)}, p.ViDev, p.ViChn, "vda");
    RebindToVi({HI_ID_VPSS, static_cast<HI_S32>(p.mainVpssGrp), 0}, p.ViDev, p.ViChn, "vpss");
    if (p.bDoubleVpss)
      RebindToVi({HI_ID_VPSS, static_cast<HI_S32>(p.secondVpssGrp), 0}, p.ViDev, p.ViChn, "vpss");
    ReConfigMaskRGN(chan, h);
    if (int32_t r = reConfigSmd(chan)) printf("reConfigSmd chan = %d,failed  = 0x%x\n", chan, r);
  }
  ResetVpss(p.mainVpssGrp);
  if (p.bDoubleVpss) ResetVpss(p.secondVpssGrp);
  return 0;
}

// Prepares the VI device and fills the channel attribute records for the mode that ConfigMixVi
// stored in bHdMode. It does not start the channel: callers pass the filled records to
// StartViByChn afterwards.
void ReConfigVi(uint32_t chan) {
  const DspInitPara* d = Dip();
  ViParam& p = viParam[chan];
  const HI_S32 dev = static_cast<HI_S32>(p.ViDev);
  if (p.bHdMode) {
    // The device is taken down before its attributes are replaced and is enabled again with the
    // new ones. A failed disable is printed and the sequence goes on.
    if (HI_S32 r = HI_MPI_VI_DisableDev(dev)) printf("%s, line %d VI dev %d disable fail, %x \n", "ReConfigVi", __LINE__, dev, r);
    VI_DEV_ATTR_S attr{};
    GetViDev_HD(chan, dev, &attr, 0, p.vs == 17 || p.vs == 18 ? 0 : 4);
    SetViDevAttrAndEnable(dev, &attr);
    GetDefaultViChnAttr(chan, &g_ViChnAttrMain[chan], &g_ViChnAttrMinor[chan], 0);
    return;
  }
  uint32_t chip = 0, chn = 0;
  SdChipByCount(chan, &chip, &chn);
  AdChipChn req{chip, chn, p.vs, 0};
  if (g_AdChip.sdFd > 0) DevIoctl(g_AdChip.sdFd, AD_SET_PORT_NORM, &req);
  // On a path-switch board SD and HD share one VI device, which may still hold the HD attributes,
  // so it has to be set up for SD again.
  if (d->viType >= 20 && d->viType <= 48 && HasPathSwitch(p)) {
    if (HI_S32 r = HI_MPI_VI_DisableDev(dev)) printf("%s, line %d VI dev %d disable fail, %x \n", "ReConfigVi", __LINE__, dev, r);
    VI_DEV_ATTR_S attr{};
    GetViDev_SD(dev, &attr);
    SetViDevAttrAndEnable(dev, &attr);
  }
  FillViChnAttr(chan, &g_ViChnAttrMain[chan], &g_ViChnAttrMinor[chan]);
}

// Takes the channel through a change of standard or width: analysis, capture and encoders stop,
// the input path and sizes are set, then all start again in the new format. It takes the
// channel-configuration lock itself, so a caller that holds that lock must release it first.
void ReConfigViChnStd(uint32_t chan, uint32_t bRefresh) {
  if (!IsViChanInRange(chan)) return;
  const DspInitPara* d = Dip();
  ViParam& p = viParam[chan];
  EncCtrl& mainRec = encCtrl[chan];
  EncCtrl& subRec = encCtrl[chan + kSubRec];
  {
    const VI_USERPIC_ATTR_S pic = NosignalUserPic();
    HI_MPI_VI_SetUserPic(&pic);
  }
  {
    std::lock_guard<OsalMutex> g1(ChanCfgMutex());
    std::lock_guard<OsalMutex> g2(ViReconfigLock);
    std::lock_guard<OsalMutex> g3(ViStdLock);
    if (bRefresh) {
      for (uint32_t disp = 0; disp < 2; ++disp) {
        ClearPrevImgKind(chan, disp, 2);
        ClearPrevImgKind(chan, disp, 0);
        if (d->dspIdx == 0 && d->dispMode <= 3) ClearPrevImgKind(chan, disp, 1);
      }
    }
    std::lock_guard<OsalMutex> g4(mainRec.encLock);
    std::lock_guard<OsalMutex> g5(subRec.encLock);
    // Both states are noted before anything stops, so that only what was running is started again
    // at the end.
    const bool md = IsMdRunning(chan);
    const bool sub = subRec.bEncoderMade != 0;  // stopping may take the encoder down
    if (md) dspStopVDA(chan, 0);
    if (d->viType < 20 || d->viType > 48) ReconfigMD(chan);
    {
      std::lock_guard<OsalMutex> g6(viFrameLock[chan]);
      // Capture stops before the encoder groups, and both before ConfigMixVi changes the device
      // and channel numbers that the start below will use.
      StopViByChn(chan);
      stop_venc_grp(chan);
      if (sub) stop_venc_grp(chan + kSubRec);
      // This must come before the size is chosen and before ReConfigVi, since both read the
      // bHdMode it stores.
      ConfigMixVi(chan);
      const VideoStd& s = VideoStdOf(p.vs);
      if (p.bHdMode) {
        p.width = s.width;
        p.height = s.height;
      } else {
        // An SD channel takes only height and rate from the standard's table; its width is 960 or
        // 704 by the 960H setting. HostSetViChanMode relies on this when it stores b960H and then
        // calls here.
        p.width = p.b960H ? 960 : 704;
        p.height = s.height;
        p.fps = s.fps;
      }
      if (bRefresh) {
        // Mask and OSD depend on the picture size, so they are rebuilt only now that width and
        // height are new. The mask is stopped while its rectangle is rescaled.
        if (IsMaskActive(chan)) {
          dspStopMask(chan);
          RescaleMaskRect(chan);
          UpdateMaskValidFlag(chan);
          dspStartMask(chan);
        }
        if (mainRec.bEncOsdOn) {
          DestroyChnOsdRgn(chan);
          ReConfigOsdLayout(chan, 0);
          RenderOsdLines(chan);
        }
      }
      // Fills the two attribute records that StartViByChn takes just below, so the order of these
      // steps matters.
      ReConfigVi(chan);
      {
        std::lock_guard<OsalMutex> g7(viAttrLock[chan]);
        StartViByChn(chan, &g_ViChnAttrMain[chan], &g_ViChnAttrMinor[chan], 0);
      }
      // Without a signal the channel shows the no-signal picture that was set at the top of this
      // function.
      if (LoadShared(p.bLossSig)) HI_MPI_VI_EnableUserPic(static_cast<HI_S32>(p.ViChn));
      else HI_MPI_VI_DisableUserPic(static_cast<HI_S32>(p.ViChn));
      if (md) dspStartVDA(chan, 0);
    }
    // The encoders get the new size and rate before their groups start, while both encode record
    // locks are still held.
    SetEncViSrcParamHeld(chan, p.vs, p.sizeClass, p.fps, p.width, p.height);
    if (sub) start_venc_grp(chan + kSubRec);
    start_venc_grp(chan);
  }
  // Runs after the block has released all its locks.
  RefreshViFieldMode(chan);
}

void RefreshViFieldMode(uint32_t chan) {
  const DspInitPara* d = Dip();
  const ViParam& p = viParam[chan];
  // Displays 0 and 1 are not touched, and of the others only those that show this channel in a
  // single-window layout.
  for (uint32_t disp = 2; disp < kViDispCnt && disp < d->dispChanCnt; ++disp) {
    if (!p.bShowOnDisp[disp] || DispWindowCount(disp) != 1) continue;
    // Both fields are shown only when the input's standard equals the display's; otherwise the
    // window shows the bottom field alone.
    bool both = p.vs == d->voStandard;
    HI_S32 r = HI_MPI_VO_SetChnField(static_cast<HI_S32>(p.voDev[disp]), static_cast<HI_S32>(p.voChn[disp]),
                                     both ? VO_FIELD_BOTH : VO_FIELD_BOTTOM);
    if (r != HI_SUCCESS) {
      printf(both ? "HI_MPI_VO_SetChnField VO_FIELD_BOTH line:%d dev %d failed with %#x !\n"
                  : "HI_MPI_VO_SetChnField VO_FIELD_BOTTOM line:%d dev %d failed with %#x !\n",
             __LINE__, p.voDev[disp], r);
      return;
    }
  }
}

// Switches a channel between 960 and 704 pixels width. Models 46 to 48 restart only the VI channel
// here, while the others go through ReConfigViChnStd, and only when the channel is in SD mode.
int32_t HostSetViChanMode(uint32_t chan, uint32_t* pParam, uint8_t*) {
  const DspInitPara* d = Dip();
  const uint32_t param = pParam ? *pParam : 0;
  // The requested value is put in the status block before any of the early returns, so it shows up
  // there even when the mode is not applied.
  if (chan < kViParamCnt && 132 + chan < kTaskStatusBlocks) StoreShared(g_TaskStatus[132 + chan].pos[91], param);
  if (d->viType >= 20 && d->viType <= 30) return HOST_CMD_OK;
  if (!IsViChanServed(chan)) return HOST_CMD_OK;
  ViParam& p = viParam[chan];
  // Only the value 1 selects 960; any other value means 704. The setting is stored before the
  // decoder is involved, so a later reconfiguration finds it.
  p.b960H = param == 1;
  if (g_AdChip.bWD1Double == 1) return HOST_CMD_OK;
  uint32_t chip = 0, chn = 0;
  SdChipOf960H(chan, &chip, &chn);
  AdChipChn req{chip, chn, param, 0};
  const bool tvi = d->viType >= 46 && d->viType <= 48;
  int fd = tvi ? g_AdChip.hdFd : g_AdChip.sdFd;
  if (fd > 0) DevIoctl(fd, AD_SET_960H_MODE, &req);
  if (!tvi) {
    if (p.bHdMode == 0) {
      // The dispatcher holds the configuration lock; the reconfiguration takes it itself.
      ChanCfgMutex().unlock();
      // The configuration lock is free during this call, so other holders may run in between. It
      // is taken again right after, because the dispatcher expects to hold it on return.
      ReConfigViChnStd(chan, 1);
      ChanCfgMutex().lock();
      plat::SleepUs(10000);
    }
    if (p.bStaticMode == 0) ConfigPreScale(chan, p.mainVpssGrp, 1);
    return HOST_CMD_OK;
  }
  // From here on only models 46 to 48 remain, and a channel whose standard is outside 1 to 4 keeps
  // its capture as it is.
  if (p.vs < 1 || p.vs > 4) return HOST_CMD_OK;
  std::lock_guard<OsalMutex> g(ViReconfigLock);
  p.width = p.b960H ? 960 : 704;
  // Capture has to be stopped while the attributes are refilled, and they are filled after the new
  // width is stored.
  StopViByChn(chan);
  FillViChnAttr(chan, &g_ViChnAttrMain[chan], &g_ViChnAttrMinor[chan]);
  printf("960 mode %d ReConfigViChn\n", p.b960H);
  StartViByChn(chan, &g_ViChnAttrMain[chan], &g_ViChnAttrMinor[chan], 0);
  if (!LoadShared(p.bChnEnabled)) {
    if (int32_t r = enable_ViChan(chan)) {
      printf("Func: %s, HI_MPI_VI_EnableChn fail chan = %d viChn %d, s32Ret %x\n", "HostSetViChanMode", chan, p.ViChn, r);
      return r;
    }
  }
  // The mask region is set again last, once the channel runs with its new width.
  ReConfigMuxViToMaskRgn(chan);
  return HOST_CMD_OK;
}
