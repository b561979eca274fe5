// Video input start-up: the channel records, the board table, the decoder chips,
// the VI devices and channels, and the VPSS groups every later consumer binds to.
#include <cstdio>
#include <cstring>

#include "core/cascade_chan_map.h"
#include "core/dsp_init_para.h"
#include "core/mem_config.h"
#include "core/module_pool.h"
#include "core/task_status.h"
#include "vin/vi_board_attr.h"
#include "vin/vi_chan_ctl.h"
#include "vin/vi_chip_dev.h"
#include "vin/vi_dev_attr.h"
#include "vin/vi_helpers.h"
#include "vin/vi_param_dump.h"
#include "vin/vi_start.h"
#include "vin/video_std.h"
#include "vin/vin_start.h"
#include "vin/vpss_grp.h"

// Brings video input up in a fixed order: channel records, board table, decoder chips, VI devices
// and channels, then the VPSS groups bound to them. Each step reads what earlier ones left in
// viParam, so the order cannot be changed freely. Every served channel gets its own group or pair
// of groups, while zoom and cascade groups are made only at dspIdx 0. Group numbers are kept in
// viParam, the two zoom globals and g_VideoCascadeInfo. The first failure while making groups ends
// start-up with -1.
uint32_t g_LiveZoomVpssGrp = 0xFFFFFFFF;
// All ones means no group yet, since 0 is a usable group number. SetupZoomGroups replaces the
// value once the group is initialised.
uint32_t g_DecZoomVpssGrp = 0xFFFFFFFF;
uint32_t g_EqState[kViParamCnt];

namespace {

// Channel n uses task block 60 + n, so channel 3 marks block 63.
constexpr uint32_t kViTaskBlockBase = 60;

// Returns from the function it is used in, so the helpers pass -1 up by their own checks. The
// format must begin with a string and an integer for the name and line, and at least one more
// argument is needed. The do-while makes it one statement, which lets it follow an if without
// braces.
#define INITVI_FAIL(fmt, ...)                    \
  do {                                           \
    printf(fmt, "InitVi", __LINE__, __VA_ARGS__); \
    return -1;                                   \
  } while (0)

bool IsAny(uint32_t v, std::initializer_list<uint32_t> set) {
  for (uint32_t s : set)
    if (v == s) return true;
  return false;
}

// Runs after viParam is zeroed and before the board table is read, so that later steps find a
// valid standard in each record.
void PresetChannels(const DspInitPara* d, uint32_t cnt) {
  const uint32_t eq = d->reserved[reserved_word::kAdBuild];
  for (uint32_t chan = 0; chan < cnt; ++chan) {
    // Build 1 stores 0, builds 2 and 3 store their own number, and any other value leaves the
    // entry as it was.
    if (eq == 1) g_EqState[chan] = 0;
    if (eq == 2 || eq == 3) g_EqState[chan] = eq;
    ViParam& p = viParam[chan];
    p.ownerChip = GetChipOfChan(chan);
    // Board types 20 to 48 start at 720p25 and the others at the output standard. If SetViParamStd
    // refuses that, the channel falls back to PAL.
    uint32_t vs = (d->viType >= 20 && d->viType <= 48) ? kVs720p25 : d->voStandard;
    if (!SetViParamStd(chan, vs)) SetViParamStd(chan, kVsPal);
    // Channels start as having a signal and as static. Unless a later step changes this, InitViChn
    // turns the user picture off and SetupChannelGroups skips ConfigPreScale.
    p.bLossSig = 0;
    p.bStaticMode = 1;
  }
}

int32_t Bind(uint32_t viDev, uint32_t viChn, uint32_t grp) {
  MPP_CHN_S src{HI_ID_VIU, static_cast<HI_S32>(viDev), static_cast<HI_S32>(viChn)};
  MPP_CHN_S dst{HI_ID_VPSS, static_cast<HI_S32>(grp), 0};
  return HI_MPI_SYS_Bind(&src, &dst);
}

// The main (and second) group of one served channel; -1 ends InitVi.
int32_t SetupChannelGroups(const DspInitPara* d, uint32_t chan, bool doubleVpss) {
  // Makes the group, stores its number, then binds it to the channel's VI source. ViDev and ViChn
  // must therefore be final by now.
  ViParam& p = viParam[chan];
  const uint32_t vt = d->viType;
  // On types 20 to 45 an odd VI device delivers 4:2:2, so device 5 gets 4:2:2 groups and device 4
  // gets 4:2:0.
  const int32_t pix = (vt >= 20 && vt <= 45 && (p.ViDev & 1)) ? PIXEL_FORMAT_YUV_SEMIPLANAR_422
                                                                : PIXEL_FORMAT_YUV_SEMIPLANAR_420;
  uint32_t grp = 0;
  // Asks for the group numbered like the channel, but the code below goes by the number returned
  // in grp.
  int32_t r = QueModuleChanWithGivenNum(kPoolModVpss, chan, &grp);
  if (r != 0) INITVI_FAIL("Func: %s, line %d, QueModuleChanWithGivenNum failed s32Ret = %x\n", r);
  VpssGrpCfg main = VpssDefaultCfg(0, 4, 1920, 1080);
  if (IsTviViType(vt)) main.grpAttr.u32MaxW = 1280, main.grpAttr.u32MaxH = 720;
  main.grpAttr.enPixFmt = pix;
  // The memory setting has to be in place before InitVpss creates the group.
  if ((r = SetMemConfig(HI_ID_VPSS, grp)) != 0) INITVI_FAIL("%s(%d):failed with %#x!\n", r);
  // The zone call is the last operand of the condition, so it runs only for channel 0 of the
  // listed types at a non-zero dspIdx.
  if (chan == 0 && IsAny(vt, {30, 33, 36, 43, 44, 45, 46}) && d->dspIdx != 0 &&
      (r = SetMemConfigWithMmzZone(HI_ID_VPSS, grp, nullptr)) != 0)
    INITVI_FAIL("%s(%d):failed with %#x!\n", r);
  printf("1-----------initvpss grp:%d\n", grp);
  if ((r = InitVpss(grp, &main)) != 0) INITVI_FAIL("%s(%d):failed with %#x!\n", r);
  p.mainVpssGrp = grp;
  // Done before the bind, so that pre-scaling is set before the first frame reaches the group.
  if (p.bStaticMode == 0) ConfigPreScale(chan, grp, 1);
  if ((r = Bind(p.ViDev, p.ViChn, grp)) != 0) INITVI_FAIL("Func: %s, Line %d, HI_MPI_SYS_Bind failed with %x!\n", r);
  p.bDoubleVpss = doubleVpss;
  // HD types give group channel 0 the input's own size. A refusal is only printed and start-up
  // goes on, unlike the group errors around it.
  if (IsHdViType(vt)) {
    VPSS_CHN_MODE_S m{VPSS_CHN_MODE_USER, p.width, p.height, HI_FALSE, PIXEL_FORMAT_YUV_SEMIPLANAR_420};
    HI_S32 mr = HI_MPI_VPSS_SetChnMode(grp, 0, &m);
    if (mr != HI_SUCCESS) printf("%s(%d):failed with %#x!\n", "InitVi", __LINE__, mr);
  }
  if (p.bDoubleVpss) {
    uint32_t grp2 = 0;
    // Second groups are numbered after all the main ones: with 16 encoder channels, channel 3 asks
    // for 3 + 16 = 19.
    r = QueModuleChanWithGivenNum(kPoolModVpss, chan + d->encChanCnt, &grp2);
    if (r != 0) INITVI_FAIL("Func: %s, line %d, QueModuleChanWithGivenNum failed s32Ret = %x\n", r);
    VpssGrpCfg second = VpssDefaultCfg(0, 4, 1920, 1080);
    // The second group runs without noise reduction and histogram, but is fed by the same VI
    // channel as the main one.
    second.grpAttr.bNrEn = HI_FALSE, second.grpAttr.bHistEn = HI_FALSE, second.grpAttr.enDieMode = 1;
    second.grpAttr.enPixFmt = pix;
    if ((r = SetMemConfig(HI_ID_VPSS, grp2)) != 0) INITVI_FAIL("%s(%d):failed with %#x!\n", r);
    printf("2-----------initvpss grp:%d\n", grp2);
    if ((r = InitVpss(grp2, &second)) != 0) INITVI_FAIL("%s(%d):failed with %#x!\n", r);
    p.secondVpssGrp = grp2;
    if ((r = Bind(p.ViDev, p.ViChn, grp2)) != 0)
      INITVI_FAIL("Func: %s, Line %d, HI_MPI_SYS_Bind failed with %x!\n", r);
  }
  // Bounded by both the display count and the array size, since dispChanCnt may be larger than
  // kViDispCnt.
  for (uint32_t disp = 0; disp < d->dispChanCnt && disp < kViDispCnt; ++disp)
    p.dispPathState[disp] = p.secondPathState[disp] = 2;
  p.subVpssChn = 3;
  p.prevVpssChn = 2;
  // Only the input on the channel's current path is switched on, chosen by bHdMode.
  if (bMixAdOff == 1) {
    if (p.bHdMode == 1)
      CtrlHdSignal(p.hdAdChip, p.hdAdChn, 1);
    else
      CtrlSdSignal(p.sdAdChip, p.sdAdChn, 1);
  }
  return 0;
}

// Makes a zoom group for decoded pictures when there are decoder or IPC channels, and one for live
// pictures. A single group serves both when there is no local channel or the type is 46.
int32_t SetupZoomGroups(const DspInitPara* d) {
  const uint32_t vt = d->viType;
  const bool local = HasLocalViChan();
  const int32_t pix = (IsHdViType(vt) || (vt >= 31 && vt <= 48 && local)) ? PIXEL_FORMAT_YUV_SEMIPLANAR_422
                                                                          : PIXEL_FORMAT_YUV_SEMIPLANAR_420;
  VpssGrpCfg zoom = VpssDefaultCfg(2, 4, 1920, 1088);
  int32_t r = 0;
  if (d->decChanCnt || d->IpcChanCnt) {
    uint32_t grp = 0;
    if ((r = QueModuleChan(kPoolModVpss, &grp)) != 0)
      INITVI_FAIL("Func: %s, line %d, QueModuleChan failed s32Ret = %x\n", r);
    VpssGrpCfg dec = zoom;
    // Replaces the whole group attribute, while the other settings copied from zoom stay. TVI
    // types are held to 1280x720 and the rest may go up to 4096x4080.
    dec.grpAttr = {IsTviViType(vt) ? 1280u : 4096u, IsTviViType(vt) ? 720u : 4080u, PIXEL_FORMAT_YUV_SEMIPLANAR_420,
                   HI_FALSE, HI_FALSE, HI_FALSE, HI_FALSE, HI_FALSE, 1};
    if ((r = SetMemConfig(HI_ID_VPSS, grp)) != 0) INITVI_FAIL("%s(%d):failed with %#x!\n", r);
    printf("3-----------initvpss grp:%d\n", grp);
    if ((r = InitVpss(grp, &dec)) != 0) INITVI_FAIL("%s(%d):failed with %#x!\n", r);
    g_DecZoomVpssGrp = grp;
    // The early return leaves both globals on the same group, so code that releases one must not
    // release it again through the other.
    if (!local || vt == 46) {
      g_LiveZoomVpssGrp = grp;
      return 0;
    }
  }
  if (!local || IsHdViType(vt)) zoom.grpAttr.bNrEn = HI_FALSE, zoom.grpAttr.bHistEn = HI_FALSE, zoom.grpAttr.enDieMode = 1;
  uint32_t grp = 0;
  if ((r = QueModuleChanWithGivenNum(kPoolModVpss, kVpssCascadeGrp, &grp)) != 0)
    INITVI_FAIL("Func: %s, line %d, QueModuleChanWithGivenNum failed s32Ret = %x\n", r);
  if ((r = SetMemConfig(HI_ID_VPSS, grp)) != 0) INITVI_FAIL("%s(%d):failed with %#x!\n", r);
  printf("4-----------initvpss grp:%d\n", grp);
  // The live format is set only here, so the decoder group above keeps 4:2:0 even where live input
  // is 4:2:2.
  zoom.grpAttr.enPixFmt = pix;
  if ((r = InitVpss(grp, &zoom)) != 0) INITVI_FAIL("%s(%d):failed with %#x!\n", r);
  g_LiveZoomVpssGrp = grp;
  return 0;
}

int32_t SetupCascadeDisplayGroups(const DspInitPara* d) {
  const uint32_t vt = d->viType;
  int32_t r = 0;
  // Display 0 alone decides about the preview groups, by mode 2. The loop further down looks at
  // each display for mode 1 instead.
  if (vt >= 20 && vt <= 48 && vt != 43 && g_VideoCascadeInfo[0].mode == 2) {
    for (uint32_t n : kVpssCascadePreviewGrps) {
      uint32_t grp = 0;
      if ((r = QueModuleChanWithGivenNum(kPoolModVpss, n, &grp)) != 0)
        INITVI_FAIL("Func: %s, line %d, QueModuleChanWithGivenNum failed s32Ret = %x\n", r);
      printf("19---------initvpss grp:%d\n", grp);
      if ((r = CreateVpssGrp(grp, 5, PIXEL_FORMAT_YUV_SEMIPLANAR_420)) != 0) {
        printf("Func: %s, Line %d, vppsGrpNum=%d CreateVpssGrp failed with %x!\n", "InitVi", __LINE__, grp, r);
        return -1;
      }
      PutModulePool(0, static_cast<uint8_t>(grp));
    }
  }
  for (uint32_t disp = 0; disp < d->dispChanCnt && disp < kVideoCascadeDisplays; ++disp) {
    if (g_VideoCascadeInfo[disp].mode != 1) continue;
    uint32_t grp = 0;
    // Each display has a fixed number counted from kVpssVideoCascadeGrp, so display 1 asks for the
    // base plus 1.
    if ((r = QueModuleChanWithGivenNum(kPoolModVpss, kVpssVideoCascadeGrp + disp, &grp)) != 0)
      INITVI_FAIL("Func: %s, line %d, QueModuleChanWithGivenNum failed s32Ret = %x\n", r);
    VpssGrpCfg cfg = VpssDefaultCfg(2, 2, 1920, 1080);
    if (IsTviViType(vt)) cfg.grpAttr.u32MaxW = 1280, cfg.grpAttr.u32MaxH = 720;
    if ((r = SetMemConfig(HI_ID_VPSS, grp)) != 0) INITVI_FAIL("%s(%d):failed with %#x!\n", r);
    printf("5---------initvpss grp:%d\n", grp);
    if ((r = InitVpss(grp, &cfg)) != 0) INITVI_FAIL("%s(%d):failed with %#x!\n", r);
    g_VideoCascadeInfo[disp].vpssGrp = grp;
  }
  return 0;
}

int32_t RunInitVi() {
  const DspInitPara* d = g_pDspInitPara;
  const bool doubleVpss = IsDoubleVpssViType(d->viType);
  // Must come first: PresetChannels and the board table both write into these records.
  std::memset(viParam, 0, sizeof(viParam));
  printf("[InitVi] viType %d, encChanCnt = %d\n", d->viType, d->encChanCnt);
  // The channel count is cut to the size of viParam, which is indexed by channel throughout.
  const uint32_t cnt = d->encChanCnt < kViParamCnt ? d->encChanCnt : kViParamCnt;
  PresetChannels(d, cnt);
  HI_MPI_VI_SetDrvIntParam(100);
  InitViChnAttr();
  InitViAd();
  InitViDev();
  InitViChn();
  for (uint32_t chan = 0; chan < cnt; ++chan) {
    // Set before the served check, so channels this chip does not serve are marked in use as well.
    StoreShared(g_TaskStatus[kViTaskBlockBase + chan].inUse, 1);
    if (!IsViChanServed(chan)) continue;
    if (SetupChannelGroups(d, chan, doubleVpss) != 0) return -1;
  }
  // At any other position start-up ends here successfully, with channel groups but no zoom or
  // cascade groups.
  if (d->dspIdx != 0) {
    printf("[InitVi] init video input device and channel ok");
    return 0;
  }
  if (SetupZoomGroups(d) != 0 || SetupCascadeDisplayGroups(d) != 0) return -1;
  printf("[InitVi] init video input device and channel ok");
  return 0;
}

}  // namespace

// A failed start or user picture call is only printed, but a failed enable returns at once. The
// remaining channels and the cascade input are then not started.
int32_t InitViChn() {
  const DspInitPara* d = g_pDspInitPara;
  const uint32_t cnt = d->encChanCnt < kViParamCnt ? d->encChanCnt : kViParamCnt;
  for (uint32_t chan = 0; chan < cnt; ++chan) {
    if (!IsViChanServed(chan)) continue;
    ViParam& p = viParam[chan];
    SetMemConfig(HI_ID_VIU, p.ViChn);
    if (p.bHdMode == 1)
      GetDefaultViChnAttr(chan, &g_ViChnAttrMain[chan], &g_ViChnAttrMinor[chan], 0);
    else
      FillViChnAttr(chan, &g_ViChnAttrMain[chan], &g_ViChnAttrMinor[chan]);
    // Type 46 chooses the device input by channel number: channel 6 has 6 % 4 = 2 and takes way 1,
    // channel 4 takes way 0. The old binding is removed first, and both calls come before the
    // channel starts.
    if (d->viType == 46) {
      HI_MPI_VI_ChnUnBind(static_cast<HI_S32>(p.ViChn));
      HI_MPI_VI_ChnBind(static_cast<HI_S32>(p.ViChn), static_cast<HI_S32>(p.ViDev), p.ViChn % 4 == 2 ? 1 : 0);
    }
    int32_t r = StartViByChn(chan, &g_ViChnAttrMain[chan], &g_ViChnAttrMinor[chan], 0);
    if (r != 0)
      printf("Func: %s, chan %d, StartViByChn ViDev %d, ViChn %d Failed s32Ret = %x\n", "InitViChn", chan, p.ViDev,
             p.ViChn, r);
    // The flag is read after StartViByChn, so a channel already marked enabled is not enabled a
    // second time.
    if (p.bChnEnabled == 0) {
      r = enable_ViChan(chan);
      if (r != 0) {
        printf("Func: %s, HI_MPI_VI_EnableChn fail chan = %d viChn %d, s32Ret %x\n", "InitViChn", chan, p.ViChn, r);
        return r;
      }
    }
    // A channel without signal shows the user picture. The other branch turns it off explicitly,
    // so no earlier state remains.
    if (p.bLossSig == 1) {
      r = HI_MPI_VI_EnableUserPic(static_cast<HI_S32>(p.ViChn));
      if (r != 0)
        printf("Func: %s, chan %d, HI_MPI_VI_EnableUserPic ViDev %d, ViChn %d Failed s32Ret = %x\n", "InitViChn", chan,
               p.ViDev, p.ViChn, r);
    } else {
      r = HI_MPI_VI_DisableUserPic(static_cast<HI_S32>(p.ViChn));
      if (r != 0)
        printf("Func: %s, chan %d, HI_MPI_VI_DisableUserPic ViDev %d, ViChn %d Failed s32Ret = %x\n", "InitViChn", chan,
               p.ViDev, p.ViChn, r);
    }
    if (IsSdiViType(d->viType)) ReConfigViuClk(chan);
  }
  // The cascade input has its own attribute slot, so channel 0's attributes stay intact although
  // channel 0 is passed. Cascade mode is enabled before the cascade channels of the mode 1
  // displays.
  if (bUseVideoCascade && d->dspIdx == 0) {
    GetDefaultViChnAttr(0, &g_ViChnAttrMain[kCascadeAttrIdx], &g_ViChnAttrMinor[kCascadeAttrIdx], 1);
    StartViByChn(0, &g_ViChnAttrMain[kCascadeAttrIdx], &g_ViChnAttrMinor[kCascadeAttrIdx], 1);
    if (HI_MPI_VI_EnableCascade(2) != HI_SUCCESS) printf("HI_MPI_VI_EnableCascade failed");
    for (uint32_t disp = 0; disp < 2; ++disp) {
      if (g_VideoCascadeInfo[disp].mode != 1) continue;
      HI_S32 r = HI_MPI_VI_EnableCascadeChn(static_cast<HI_S32>(g_VideoCascadeInfo[disp].viChn));
      if (r != HI_SUCCESS) printf("HI_MPI_VI_EnableCascadeChn failed,s32Ret = %x\n", r);
    }
  }
  return 0;
}

// The records are dumped after a failure too, showing how far start-up got.
int32_t InitVi() {
  int32_t r = RunInitVi();
  DumpViParam();
  return r;
}
