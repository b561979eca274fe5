/*
 * Works out how each VI device takes its data (interface mode, work mode, clock edge, byte-lane
 * masks), enables the devices, and builds capture attributes for SD-path channels. InitViDev picks
 * a path by board type, and each path fills a zeroed attribute struct through a GetViDev_ function
 * before SetViDevAttrAndEnable hands it to the platform. g_pDspInitPara, viParam and viDev_Info
 * have to be filled first, since board type, device numbers and ports come from them.
 * FillViChnAttr stands apart from that path and reads the channel's standard at the moment of the
 * call.
 */
#include "vin/vi_dev_attr.h"

#include <cstdio>
#include <cstring>

#include "core/cascade_chan_map.h"
#include "core/dsp_init_para.h"
#include "platform/dev.h"
#include "vin/ad_requests.h"
#include "vin/vi_board_attr.h"
#include "vin/vi_chip_dev.h"
#include "vin/video_std.h"
#include "vin/vin_start.h"

namespace {

// Component masks by device number modulo 4.
constexpr uint32_t kMuxMask[4][2] = {{0xFF000000, 0xFF0000}, {0xFF0000, 0}, {0xFF00, 0xFF}, {0xFF, 0}};
// One byte lane per device, from the top byte down. Entry 2 holds only for the boards
// SdDev2SecondLane accepts; GetViDev_SD replaces it on the others.
constexpr uint32_t kSdMask[4] = {0xFF000000, 0xFF0000, 0xFF00, 0xFF};

bool ModeOk(int32_t mode) {
  return mode == VI_MODE_BT656 || mode == VI_MODE_BT1120_STANDARD || mode == VI_MODE_BT1120_INTERLEAVED;
}

// Touches the channel ids alone, so fields a caller does not assign keep their incoming value; the
// helpers here therefore start from a zeroed struct.
void BaseAttr(VI_DEV_ATTR_S* attr) {
  for (int32_t& id : attr->s32AdChnId) id = -1;
}

// The device-2 SD mask of the variants whose third device takes the second byte lane.
bool SdDev2SecondLane(uint32_t viType, uint32_t dspIdx) {
  // Type 38 depends on the DSP index: index 0 gives device 2 the mask 0xFF00, another index gives
  // it 0xFF0000.
  return viType == 2 || viType == 4 || viType == 6 || (viType >= 20 && viType <= 37) || (viType >= 43 && viType <= 48) ||
         (viType == 38 && dspIdx == 0);
}

int32_t SetSd(int32_t dev) {
  VI_DEV_ATTR_S a{};
  GetViDev_SD(dev, &a);
  return SetViDevAttrAndEnable(dev, &a);
}

int32_t SetHd(uint32_t chan, int32_t dev, int32_t clk, int32_t mode) {
  VI_DEV_ATTR_S a{};
  GetViDev_HD(chan, dev, &a, clk, mode);
  return SetViDevAttrAndEnable(dev, &a);
}

// Configures the devices in list order and goes on after a failure. The result is that of the last
// device, so an earlier failure shows only in the printed line.
int32_t SetSdList(std::initializer_list<int32_t> devs) {
  int32_t r = 0;
  for (int32_t d : devs) r = SetSd(d);
  return r;
}

// For each device, sets the decoder's mux first, then the SD and HD signal controls and the GPIO,
// and enables the VI device last.
int32_t InitTviDevices(uint32_t viType) {
  int32_t r = 0;
  for (int32_t d = 0; d < static_cast<int32_t>(kViDevCnt); ++d) {
    ViDevInfo& info = viDev_Info[d];
    bool even = (d & 1) == 0;
    uint8_t style = 5, port = 0;
    if (viType == 46) {
      style = even ? 10 : 5, port = even ? 1 : 0;
      if (tpBuild == 2 || tpBuild == 3) {
        port = even ? 2 : 1;
        // CtrlHdSignal below reads hdPort, so the record has to follow the port that goes into the
        // mux request.
        info.hdPort = port;
      }
    } else if (viType == 47) {
      style = even ? 10 : 5, port = static_cast<uint8_t>(info.hdPort);
    } else {
      // Only type 48 gets here, because InitViDev sends types 46 to 48 and the first two are
      // handled above.
      style = even ? 5 : 10, port = even ? 1 : 2;
    }
    AdMuxMode mux{1, static_cast<uint8_t>(info.adChip), port, 2, style};
    printf(style == 10 ? "AD_SET_MUX_MODE dev = %d style = 10\n" : "AD_SET_MUX_MODE dev = %d style = 5\n", d);
    // A decoder that is not open or refuses the request is only reported; the device is still set
    // up.
    if (g_AdChip.hdFd <= 0 || DevIoctl(g_AdChip.hdFd, AD_SET_MUX_MODE, &mux) != 0) printf("11 AD_SET_MUX_MODE failed");
    if (viType == 47) {
      printf("[%s],line %d,viDev_Info[%d].sdGpioSet:%d,%d,%d\nCtrlSdSignal Ad = %d,Adchn = %d\n", "InitViDev",
             __LINE__, d, GpioRow(info.sdGpioSet), GpioBit(info.sdGpioSet), GpioLevel(info.sdGpioSet), info.adChip,
             info.sdPort);
      printf("InitViDev  CtrlSdSignal Videv = %d Ad = %d,Adchn = %d\n", d, info.adChip, info.sdPort);
    } else {
      printf("Init  CtrlSdSignal Videv = %d Ad = %d,Adchn = %d\n", d, info.adChip, info.sdPort);
    }
    CtrlSdSignal(info.adChip, info.sdPort, 0);
    // The GPIO is driven to the opposite of the level recorded in sdGpioSet.
    SetZevioGpio(GpioRow(info.sdGpioSet), GpioBit(info.sdGpioSet), !GpioLevel(info.sdGpioSet));
    CtrlHdSignal(info.adChip, info.hdPort, 1);
    VI_DEV_ATTR_S a{};
    GetViDev_Mux(d, &a, VI_MODE_BT656, 1, 1);
    // Stored before the platform call, so the record holds the intended attributes even if that
    // call fails.
    info.devAttr = a;
    r = SetViDevAttrAndEnable(d, &a);
  }
  return r;
}

int32_t InitHdBoardDevices(const DspInitPara* dp) {
  int32_t r = 0;
  // The cascade input takes device 2 on DSP 0 and is set up even when there is no local channel
  // range.
  if (bUseVideoCascade && dp->dspIdx == 0) r = SetHd(0, 2, 1, VI_MODE_BT1120_STANDARD);
  if (!g_pLocalChanRange) return r;
  const uint32_t vt = dp->viType;
  // The range is inclusive, so first 0 and last 0 would still mean one channel; only the count can
  // say that it is empty.
  for (uint32_t chan = g_pLocalChanRange->first; g_pLocalChanRange->count && chan <= g_pLocalChanRange->last; ++chan) {
    if (chan >= kViParamCnt || chan >= dp->encChanCnt) break;
    const ViParam& p = viParam[chan];
    if (vt >= 31 && vt <= 45 && bMixAdOff && p.bHdMode == 0)
      r = SetSd(static_cast<int32_t>(p.ViDev));
    else
      r = SetHd(chan, static_cast<int32_t>(p.ViDev), 0,
                p.bHdIntf ? VI_MODE_BT1120_INTERLEAVED : VI_MODE_BT1120_STANDARD);
  }
  // When bMixAdOff is clear, the loop has set every channel's ViDev as HD, and one SD device,
  // taken from the first local channel, is added here. Its result replaces the loop's.
  if (vt >= 31 && vt <= 45 && !bMixAdOff && g_pLocalChanRange->count) {
    uint32_t first = g_pLocalChanRange->first < kViParamCnt ? g_pLocalChanRange->first : 0;
    printf("Init SD ViDev For SDI Mix Dev videv=%d\n", viParam[first].sdViDev);
    r = SetSd(static_cast<int32_t>(viParam[first].sdViDev));
  }
  return r;
}

}  // namespace

void GetViDev_Mux(int32_t viDev, VI_DEV_ATTR_S* attr, int32_t intfMode, int32_t workMode, int32_t clkFlag) {
  if (!ModeOk(intfMode)) {
    printf("func %s line %d bt1120Mode =%d error\n", "GetViDev_Mux", __LINE__, intfMode);
    return;
  }
  BaseAttr(attr);
  attr->enIntfMode = intfMode;
  attr->enWorkMode = workMode;
  attr->enClkEdge = clkFlag == 1;
  // Has to come before the table lookup: in C++ -1 % 4 is -1, which would index ahead of the
  // table. The masks stay as the caller passed them.
  if (viDev < 0) {
    printf("Func: %s, invalid ViDev %d\n", "GetViDev_Mux", viDev);
    return;
  }
  attr->au32CompMask[0] = kMuxMask[viDev % 4][0];
  // The second mask is used only in standard BT1120 mode. Device 6 maps to row 2, so it gets
  // 0xFF00 and 0xFF there, but 0xFF00 and 0 in the other modes.
  attr->au32CompMask[1] = intfMode == VI_MODE_BT1120_STANDARD ? kMuxMask[viDev % 4][1] : 0;
  if (g_pDspInitPara->viType == 46) attr->bDataRev = clkFlag == 1;
}

void GetViDev_HD(uint32_t chan, int32_t viDev, VI_DEV_ATTR_S* attr, int32_t clkFlag, int32_t intfMode) {
  if (!ModeOk(intfMode)) {
    printf("func %s line %d bt1120Mode =%d error\n", "GetViDev_HD", __LINE__, intfMode);
    return;
  }
  BaseAttr(attr);
  attr->enIntfMode = intfMode;
  attr->enWorkMode = 0;
  uint32_t vs = chan < kViParamCnt ? viParam[chan].vs : 0;
  // The edge is 0 only for standards 10 and 11 without clkFlag 1. A channel outside viParam counts
  // as standard 0 and gets 1.
  attr->enClkEdge = clkFlag == 1 || (vs != 10 && vs != 11);
  if (viDev < 0) {
    printf("Func: %s, invalid ViDev %d\n", "GetViDev_HD", viDev);
    return;
  }
  attr->au32CompMask[0] = kMuxMask[viDev % 4][0];
  attr->au32CompMask[1] = intfMode == VI_MODE_BT1120_STANDARD ? kMuxMask[viDev % 4][1] : 0;
}

void GetViDev_SD(int32_t viDev, VI_DEV_ATTR_S* attr) {
  const DspInitPara* d = g_pDspInitPara;
  BaseAttr(attr);
  attr->enIntfMode = VI_MODE_BT656;
  attr->enWorkMode = (d->viType >= 31 && d->viType <= 48 && bMixAdOff) ? 0 : 2;
  attr->enClkEdge = 0;
  if (viDev < 0) {
    printf("Func: %s, invalid ViDev %d\n", "GetViDev_SD", viDev);
    return;
  }
  uint32_t m = kSdMask[viDev % 4];
  if (viDev % 4 == 2 && !SdDev2SecondLane(d->viType, d->dspIdx)) m = 0xFF0000;
  attr->au32CompMask[0] = m;
  attr->au32CompMask[1] = 0;
}

// Enables the device only after its attributes were accepted. Refused attributes give -1, while a
// failed enable gives the platform's own code.
int32_t SetViDevAttrAndEnable(int32_t viDev, const VI_DEV_ATTR_S* attr) {
  HI_S32 r = HI_MPI_VI_SetDevAttr(viDev, attr);
  if (r != HI_SUCCESS) {
    printf("set vi dev %d attr fail,%x\n", viDev, r);
    return -1;
  }
  r = HI_MPI_VI_EnableDev(viDev);
  if (r != HI_SUCCESS) {
    printf("VI dev %d enable fail, %x \n", viDev, r);
    return r;
  }
  return 0;
}

int32_t InitViDev() {
  const DspInitPara* d = g_pDspInitPara;
  const uint32_t vt = d->viType;
  // Takes type 1 on every DSP but 0, which leaves the next line to DSP 0 alone. Types without a
  // branch, such as 2 or 10, configure nothing and return 0.
  if (vt == 0 || vt == 8 || (vt == 1 && d->dspIdx != 0)) return SetSdList({0, 2, 4, 6});
  if (vt == 1) return SetHd(0, 2, 1, VI_MODE_BT1120_STANDARD);
  if (vt == 3) return d->dspIdx != 0 ? SetSdList({0, 2, 4, 6}) : SetSdList({0, 2});
  if (vt == 4 || vt == 6) return SetSdList({0, 1, 2, 3});
  if (vt == 5 || vt == 7) return SetSdList({0, 1});
  if (vt == 9) return d->dspIdx == 1 ? SetSdList({0, 2, 4, 6}) : SetSdList({0, 2});
  if (vt >= 20 && vt <= 45) return InitHdBoardDevices(d);
  if (vt >= 46 && vt <= 48) return InitTviDevices(vt);
  return 0;
}

// Builds one common set, copies it to the minor stream and then adjusts the two separately. A
// channel out of range leaves both outputs untouched.
void FillViChnAttr(uint32_t chan, ViChnAttr* pMain, ViChnAttr* pMinor) {
  const DspInitPara* d = g_pDspInitPara;
  if (chan >= kViParamCnt) return;
  const ViParam& p = viParam[chan];
  const bool doubleWd1 = g_AdChip.bWD1Double && (p.vs == kVsWd1Ntsc || p.vs == kVsWd1Pal);
  printf("IS_DOUBLE_WD1:%u tpBuild:%u vs:%u\n", doubleWd1, tpBuild, p.vs);
  ViChnAttr a{};
  if (doubleWd1)
    a.stCapRect = {0, 0, 1920, p.height};
  else if (p.b960H)
    a.stCapRect = {0, 0, 960, p.height};
  else
    a.stCapRect = {8, 0, 704, p.height};
  a.stDestSize = {a.stCapRect.u32Width, p.height};
  a.enCapSel = 2;
  a.enPixFormat = PIXEL_FORMAT_YUV_SEMIPLANAR_420;
  a.s32SrcFrameRate = -1;
  a.s32FrameRate = -1;
  // Copied before the main stream's rates change, so the minor stream keeps -1 for both rates in
  // every case below.
  ViChnAttr m = a;
  const bool minorDouble = doubleWd1 && (d->viType == 46 || d->viType == 47);
  printf("IS_VIMINOR_DOUBLE_WD1:%u viType:%u\n", minorDouble, d->viType);
  const int32_t stdFps = static_cast<int32_t>(VideoStdOf(p.vs).fps);
  if (minorDouble) {
    a.s32SrcFrameRate = stdFps;
    a.s32FrameRate = 0;
    // Halves only the width: a 1920-wide capture gives a 960-wide minor picture at full height.
    m.stDestSize = {a.stDestSize.u32Width / 2, p.height};
    m.enCapSel = 2;
  } else if (!p.bStaticMode) {
    // Outside static mode the main stream gets a target rate of 8, and the minor one is halved
    // both ways: 704x576 becomes 352x288. In static mode both keep the full size and the -1 rates.
    a.s32SrcFrameRate = stdFps;
    a.s32FrameRate = 8;
    m.stDestSize = {p.b960H ? 480u : 352u, p.height / 2};
    m.enCapSel = 1;
  }
  // Odd devices on these boards switch both streams to 4:2:2 together when bWD1Double is set,
  // whatever the channel's own standard.
  if (d->viType >= 20 && d->viType <= 48 && (p.ViDev & 1) && g_AdChip.bWD1Double) {
    a.enPixFormat = PIXEL_FORMAT_YUV_SEMIPLANAR_422;
    m.enPixFormat = PIXEL_FORMAT_YUV_SEMIPLANAR_422;
  }
  *pMain = a;
  *pMinor = m;
}
