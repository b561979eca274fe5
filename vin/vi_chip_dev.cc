/*
 * Opens the video input chips of the board, brings the channels to a starting state and provides
 * the switches for their outputs, modes and registers. InitViAd chooses the path by boardType; the
 * paths that succeed end by starting detection tasks, either in CommonTail or in InitTp28xxBoard.
 * Open descriptors and chip counts are shared through g_AdChip. The port loops take owner, chip,
 * input and GPIO from viParam, so that table must be filled before InitViAd runs.
 */
#include "vin/vi_chip_dev.h"

#include <fcntl.h>

#include <cstdio>

#include "core/cascade_chan_map.h"
#include "core/dsp_init_para.h"
#include "core/init_dsp.h"
#include "core/osal/osal.h"
#include "platform/clock.h"
#include "platform/dev.h"
#include "platform/shell.h"
#include "vin/ad_requests.h"
#include "vin/coax_ptz.h"
#include "vin/vi_board_attr.h"
#include "vin/vi_detect.h"
#include "vin/vi_helpers.h"
#include "vin/video_std.h"
#include "vin/vin_start.h"

// Descriptors start at 0 and the code tests them with > 0, so 0 stands for a device that is not
// open.
AdChipState g_AdChip = {0, 0, 0, 0, {}, 1, 1, 0, 0, 0, {}, {}};

namespace {

constexpr int32_t kDetectPrio = 70;
constexpr int32_t kDetectStack = 102400;
constexpr int32_t kSdDetectStack = 40960;

const DspInitPara* Dip() { return g_pDspInitPara; }
bool IsTviBoard() { return IsTviViType(Dip()->viType); }
// Board type 30 uses the TVI device node even when its viType is not a TVI one.
bool HdIsTvidev() { return IsTviBoard() || Dip()->boardType == 30; }
const char* HdDevPath() { return HdIsTvidev() ? "/dev/tvidev" : "/dev/tp2802dev"; }
// Without a local range both values are 0, so chip counts worked out from RangeCount are 0 as
// well.
uint32_t RangeFirst() { return g_pLocalChanRange ? g_pLocalChanRange->first : 0; }
uint32_t RangeCount() { return g_pLocalChanRange ? g_pLocalChanRange->count : 0; }
// Capped at the table size, which keeps the channel loops inside viParam even if the host
// configures more channels.
uint32_t ChanCnt() { return Dip()->encChanCnt < kViParamCnt ? Dip()->encChanCnt : kViParamCnt; }
bool IsOwnChan(uint32_t chan) { return chan < ChanCnt() && viParam[chan].ownerChip == Dip()->dspIdx; }

int OpenHd() {
  // A second call keeps the open descriptor, so GetTp2802Build and InitViTp2802 can both ask for
  // the device.
  if (g_AdChip.hdFd > 0) return 0;
  int fd = DevOpen(HdDevPath(), O_RDWR);
  if (fd < 0) {
    printf("open %s fail\n", HdDevPath());
    return -1;
  }
  g_AdChip.hdFd = fd;
  return 0;
}

void StartTask(OsalEntry entry, int32_t stack) { GetInitDspTaskStart()(kDetectPrio, stack, entry, nullptr); }

// Publishes a chip build byte: the AD build code and the coax template bit.
void ApplyBuild(uint8_t build) {
  // Builds 1 to 4 are published as build + 2, so build 1 becomes 3, the code on which CtrlHdSignal
  // leaves out the equaliser write. For other builds the published word keeps its value and the
  // template gets bit 0 instead of bit 1.
  if (build >= 1 && build <= 4) {
    g_pDspInitPara->reserved[reserved_word::kAdBuild] = build + 2;
    CoaxKeepaliveTemplate[3] |= 0x02;
  } else {
    CoaxKeepaliveTemplate[3] |= 0x01;
  }
  tpBuild = build;
  printf("-------tpBuild:%u---------\n", tpBuild);
}

// The SD device of a board kind, with its channels per chip and chip count.
struct SdDevice {
  // A null path means that there is no SD device to open.
  const char* path;
  uint32_t perChip;
  uint32_t chips;
};

SdDevice SdDeviceOfBoard(uint32_t boardType) {
  const DspInitPara* d = Dip();
  uint32_t n = d->encChanCnt, vt = d->viType, idx = d->dspIdx;
  switch (boardType) {
    // Without a fixed count for the variant, chips are rounded up: 6 channels at 4 per chip need
    // (6 + 3) / 4 = 2. Variant 3 has 2 chips on DSP 0 and 4 on the others.
    case 13: return {"/dev/tw2865dev", 4, vt == 1 ? 4u : vt == 3 ? (idx == 0 ? 2u : 4u) : (n + 3) / 4};
    case 14: return {"/dev/tw2868dev", 8, vt == 1 ? 2u : (n + 7) / 8};
    case 15: return {"/dev/tw2964dev", 4, (RangeCount() + 3) / 4};
    case 16: {
      uint32_t chips = vt == 1 ? (idx == 0 ? 0u : 2u) : vt == 8 ? 2u : vt == 9 ? (idx == 0 ? 1u : 2u) : (n + 7) / 8;
      return {"/dev/tw2968dev", 8, chips};
    }
    case 17: return {"/dev/cx268xx", 4, (n + 3) / 4};
    case 18: return {"/dev/cx268xx", 8, (n + 7) / 8};
    default: return {nullptr, 1, 1};
  }
}

// The SD companion of a TP28xx board, by boardTypeEx.
SdDevice SdCompanion(uint32_t boardTypeEx) {
  switch (boardTypeEx) {
    // The companion chips are counted from the local channel range, not from all the encoder
    // channels of the board.
    case 15: return {"/dev/tw2964dev", 4, (RangeCount() + 3) / 4};
    case 16: return {"/dev/tw2968dev", 8, (RangeCount() + 7) / 8};
    case 17: return {"/dev/cx268xx", 4, (RangeCount() + 3) / 4};
    default: return {nullptr, 1, 1};
  }
}

int32_t OpenSd(const SdDevice& dev) {
  // The counts are stored before the open and also when there is no path. SetSdAdVideoMode uses
  // them for its loops.
  g_AdChip.sdChansPerChip = dev.perChip;
  g_AdChip.sdChipCount = dev.chips;
  if (!dev.path) return 0;
  int fd = DevOpen(dev.path, O_RDWR);
  if (fd < 0) {
    printf("open %s fail\n", dev.path);
    return -1;
  }
  g_AdChip.sdFd = fd;
  return 0;
}

void ResetSdState() {
  // Every entry starts as lost, in the board's own standard, until a status answer replaces it.
  for (uint32_t c = 0; c < kViParamCnt; ++c) {
    StoreShared(g_AdChip.sdVs[c], Dip()->voStandard);
    StoreShared(g_AdChip.sdLoss[c], 1);
  }
}

// Every own channel's SD output off, and its path GPIO to the HD level.
void ShutdownSdPorts(bool gpioOnlyWithMixOff) {
  for (uint32_t chan = 0; chan < ChanCnt(); ++chan) {
    if (!IsOwnChan(chan)) continue;
    // With the argument true, channels are left alone unless bMixAdOff is set. With false, the SD
    // outputs go off in any case, but the GPIO below still moves only with bMixAdOff.
    if (gpioOnlyWithMixOff && !bMixAdOff) continue;
    printf("InitViAd tw2964 chan = %d shutdown Sd...\n", chan);
    CtrlSdSignal(viParam[chan].sdAdChip, viParam[chan].sdAdChn, 0);
    uint32_t g = viParam[chan].pathGpio;
    // The HD level is the inverse of the level held in pathGpio: a word with level 1 drives the
    // pin to 0.
    if (bMixAdOff) SetZevioGpio(GpioRow(g), GpioBit(g), !GpioLevel(g));
  }
}

void OpenHdPortsOfOwnChans() {
  for (uint32_t chan = 0; chan < ChanCnt(); ++chan) {
    if (!IsOwnChan(chan)) continue;
    printf("InitViAd TP2824 chan = %d Open HD...\n", chan);
    CtrlHdSignal(viParam[chan].hdAdChip, viParam[chan].hdAdChn, 1);
  }
}

int32_t CommonTail(uint32_t sdMode) {
  const DspInitPara* d = Dip();
  if (IsTviBoard()) return 0;
  // Without an open SD device the mode and the shutdown are passed over, and the detection tasks
  // start all the same.
  if (g_AdChip.sdFd > 0) {
    SetSdAdVideoMode(sdMode);
    ShutdownSdPorts(true);
  }
  StartTask(tskVideoDetect, kDetectStack);
  if (d->viType >= 20 && d->viType <= 48) StartTask(tskVideoERRDetect, kDetectStack);
  return 0;
}

int32_t InitTp28xxBoard() {
  const DspInitPara* d = Dip();
  // Comes first because it opens the HD device that the later port switches send their requests
  // to.
  if (InitViTp2802() != 0) return -1;
  if (d->boardTypeEx == 29 && InitViNvp6124() != 0) return -1;
  if (IsTviBoard()) {
    if (d->boardType == 30 && d->boardTypeEx == 15) {
      // This switches the SD outputs off before OpenHdPortsOfOwnChans turns the HD outputs on.
      // Keep the order so that the SD side is released first.
      if (InitViTw2964Mix() != 0) return -1;
      OpenHdPortsOfOwnChans();
    }
    StartTask(tskVideoDetectMix, kSdDetectStack);
    return 0;
  }
  if (d->boardType == 30 && (d->boardTypeEx == 0 || d->boardTypeEx == 15)) {
    if (d->boardTypeEx == 15) {
      if (InitViTw2964Mix() != 0) return -1;
      OpenHdPortsOfOwnChans();
    }
    StartTask(tskVideoDetectMix, kSdDetectStack);
    return 0;
  }
  if (OpenSd(SdCompanion(d->boardTypeEx)) != 0) return -1;
  ResetSdState();
  StartTask(tskVideoDetectSd, kSdDetectStack);
  // These variants run the SD chips in mode 0, the rest in mode 3; CommonTail hands the value to
  // SetSdAdVideoMode.
  bool hdSd0 = (d->viType >= 22 && d->viType <= 24) || (d->viType >= 28 && d->viType <= 36) ||
               (d->viType >= 43 && d->viType <= 48);
  return CommonTail(hdSd0 ? 0 : 3);
}

// A device that is not open gives -1, the same as a refused request, so callers need only one
// failure check.
int AdIoctl(int fd, uint32_t req, void* arg) { return fd > 0 ? DevIoctl(fd, req, arg) : -1; }

}  // namespace

void SetViChanInitialState(uint32_t chan) {
  if (chan >= kViParamCnt) return;
  // The channel record and the host's status words are set together, so both report 720p25 without
  // signal until detection finds an input.
  SetViParamStd(chan, kVs720p25);
  viParam[chan].bLossSig = 1;
  uint32_t* w = g_pDspInitPara->chanStatus[chan].word;
  w[chan_status::kInputStd] = kVs720p25;
  w[34] = VideoStdTable[kVs720p25].fps;
  w[chan_status::kSignal] = 0;
}

int32_t InitViAd() {
  const DspInitPara* d = Dip();
  printf("voStandard = %d, boardtype = %d boardTypeEx:%d\n", d->voStandard, d->boardType, d->boardTypeEx);
  switch (d->boardType) {
    case 13: case 14: case 15: case 16: case 17: case 18:
      if (OpenSd(SdDeviceOfBoard(d->boardType)) != 0) return -1;
      return CommonTail(3);
    case 22:
      // The result is not tested, because InitViSDI returns 0 even when its I2C device cannot be
      // opened.
      InitViSDI();
      return CommonTail(3);
    case 25:
      if (InitViMv4101B() != 0) return -1;
      return CommonTail(3);
    case 26:
      InitViCx25930();
      return CommonTail(3);
    case 27: case 30:
      return InitTp28xxBoard();
    default:
      printf("the boardtype:%d is not supported!!!\n", d->boardType);
      return -1;
  }
}

int32_t GetTp2802Build() {
  if (OpenHd() != 0) return -1;
  uint8_t build = 0;
  // A refused request leaves tpBuild as it was and still returns 0; only a failed open gives -1.
  if (DevIoctl(g_AdChip.hdFd, AD_GET_BUILD, &build) != 0) {
    printf("~~~~~get 2802build failed");
    return 0;
  }
  ApplyBuild(build);
  return 0;
}

int32_t InsmodTp2823() {
  const DspInitPara* d = Dip();
  if (d->dspIdx != 0 || d->boardType != 30) return 0;
  int fd = DevOpen("/dev/tvidev", O_RDWR);
  // The open only tests whether the driver is already loaded. If it is, the module is not inserted
  // again, so repeated calls do no extra work.
  if (fd >= 0) {
    DevClose(fd);
    return 0;
  }
  printf("avoidOverCurrent insmod tp2823!");
  plat::ShellRun("insmod /home/app/tp2823.ko gpioType=0 ProcductType=0 bSupportSD=1");
  // The function waits two seconds and returns 0 without testing the insertion. A missing device
  // shows up later, when OpenHd fails.
  plat::SleepUs(2000000);
  return 0;
}

int32_t InitViTp2802() {
  const DspInitPara* d = Dip();
  if (OpenHd() != 0) return -1;
  uint8_t build = 0;
  if (DevIoctl(g_AdChip.hdFd, AD_GET_BUILD, &build) != 0)
    printf("get 2802build failed");
  else
    ApplyBuild(build);
  // Uses the build that ApplyBuild has just stored, so it must come after the build request.
  if (tpBuild == 3 || tpBuild == 4) g_AdChip.bWD1Double = g_AdChip.portStaticMode = 1;
  if (d->boardType == 30 && d->b1080pFullFps == 1) {
    uint8_t mode[4] = {0, 0, 1, 1};
    if (DevIoctl(g_AdChip.hdFd, AD_SET_2823_WORK_MODE, mode) != 0) printf("Set AD_SET_2823_WORK_MODE failed");
  }
  // The TVI boards and boardType 30 beside no SD chip keep their HD outputs; every
  // board with an NVP6124 starts each channel on the TVI path.
  const bool hdOffWithMixOff = !IsTviBoard() && !(d->boardType == 30 && d->boardTypeEx == 0);
  for (uint32_t chan = 0; chan < ChanCnt(); ++chan) {
    SetViChanInitialState(chan);
    // Every channel gets its starting state, but only own channels have their HD output switched
    // off. CtrlHdSignal reads the published build code, so the build has to be known before this
    // loop.
    if (hdOffWithMixOff && IsOwnChan(chan) && bMixAdOff) {
      printf("InitViAd Tp2802 chan = %d shutdown HD\n", chan);
      CtrlHdSignal(viParam[chan].hdAdChip, viParam[chan].hdAdChn, 0);
    }
    if (d->boardTypeEx == 29) SetHdAdPortMode(chan, 0);
  }
  printf("[InitViTp2802] init Tp2802 ok");
  return 0;
}

int32_t InitViNvp6124() {
  const DspInitPara* d = Dip();
  int fd = DevOpen("/dev/nc_vdec", O_RDWR);
  if (fd < 0) {
    printf("open nvp6124 (%s) fail\n", "/dev/nc_vdec");
    return -1;
  }
  g_AdChip.nvpFd = fd;
  // Four inputs per chip, rounded down: 16 channels give 4 chips and 16 channel requests.
  uint32_t chips = d->encChanCnt / 4;
  printf("video_mode:%u\n", d->voStandard == 2 ? 1u : 0u);
  for (uint32_t c = 0; c < 4 * chips; ++c) {
    NvpInitChan r{static_cast<uint8_t>(c), 2, 1};
    DevIoctl(fd, NVP_INIT_CHAN, &r);
  }
  for (uint32_t chip = 0; chip < chips; ++chip) {
    for (uint8_t port = 0; port < 2; ++port) {
      // Variant 46 gives port 0 mode 0 and port 1 mode 3; the other variants have them the other
      // way round.
      uint8_t mode = d->viType == 46 ? (port == 0 ? 0 : 3) : (port == 0 ? 3 : 0);
      NvpPortSet r{static_cast<uint8_t>(chip), port, 6, mode};
      DevIoctl(fd, NVP_SET_PORT, &r);
    }
  }
  // These variants also initialise both ports of each chip, so 16 channels lead to 8 further
  // requests.
  if (d->viType == 47 || d->viType == 48) {
    for (uint32_t chip = 0; chip < chips; ++chip) {
      for (uint8_t port = 0; port < 2; ++port) {
        NvpInitChan r{static_cast<uint8_t>(chip), port, 1};
        DevIoctl(fd, NVP_INIT_PORT, &r);
      }
    }
  }
  for (uint32_t chan = 0; chan < ChanCnt(); ++chan) SetViChanInitialState(chan);
  g_AdChip.bNvpDetect = d->bNvpDetect;
  // Both flags are set here whatever the TP2802 build was, whereas InitViTp2802 sets them only for
  // builds 3 and 4.
  g_AdChip.bWD1Double = g_AdChip.portStaticMode = 1;
  printf("InitViNvp6124 ok! bWD1Double:%d portStaticMode:%d bNvpDetect:%d\n", 1, 1, g_AdChip.bNvpDetect);
  return 0;
}

int32_t InitViSDI() {
  int fd = DevOpen("/dev/i2c", O_RDONLY);
  if (fd < 0)
    printf("***** open i2c device failed *****");
  else
    g_AdChip.i2cFd = fd;
  for (uint32_t chan = 0; chan < ChanCnt(); ++chan) SetViChanInitialState(chan);
  printf("[InitViSDI] init SDI receiver board ok\n");
  return 0;
}

int32_t InitViMv4101B() {
  const DspInitPara* d = Dip();
  // One device per four channels, at most eight. A count that is not a multiple of four is rounded
  // down.
  for (uint32_t i = 0; i < d->encChanCnt / 4 && i < 8; ++i) {
    char path[32];
    // Variant 22 opens the same node for every index; other variants number it, such as
    // /dev/mv4101dev1 for i = 1.
    if (d->viType == 22)
      snprintf(path, sizeof(path), "/dev/mv4101dev");
    else
      snprintf(path, sizeof(path), "/dev/mv4101dev%u", i);
    printf("open %s\n", path);
    int fd = DevOpen(path, O_RDWR);
    if (fd < 0) {
      printf("open %s fail\n", "/dev/mv4101dev");
      return -1;
    }
    g_AdChip.mv4101Fd[i] = fd;
  }
  for (uint32_t chan = 0; chan < ChanCnt(); ++chan)
    if (IsOwnChan(chan)) SetViChanInitialState(chan);
  printf("[InitViMv4101B] init MV4101 ok");
  return 0;
}

int32_t InitViCx25930() {
  for (uint32_t chan = 0; chan < ChanCnt(); ++chan) SetViChanInitialState(chan);
  printf("[InitViCx25930] init Cx25930 ok");
  return 0;
}

int32_t InitViTw2964Mix() {
  if (Dip()->boardTypeEx == 15 && OpenSd({"/dev/tw2964dev", 4, (RangeCount() + 3) / 4}) != 0) return -1;
  ResetSdState();
  // With no open SD device there is nothing to set up, and that counts as success.
  if (g_AdChip.sdFd <= 0) return 0;
  SetSdAdVideoMode(3);
  ShutdownSdPorts(false);
  for (uint32_t chip = 0; chip < g_AdChip.sdChipCount; ++chip) {
    AdPair r{chip, 0};
    // A refused PLL request ends the board set-up with -1, so InitTp28xxBoard returns before it
    // starts the detection task.
    if (DevIoctl(g_AdChip.sdFd, AD_SET_VIDEO_PLL, &r) != 0) {
      printf("set tw2964(%d) VideoPLL fail\n", chip);
      return -1;
    }
  }
  return 0;
}

// Sets the standard of each SD chip, reads back its status and sets the standard of its ports,
// then sends the mode to all the chips. A refused chip standard returns -1 before any mode is
// sent; a missing status answer only leaves the recorded input states as they were.
int32_t SetSdAdVideoMode(uint32_t mode) {
  const DspInitPara* d = Dip();
  const uint32_t per = g_AdChip.sdChansPerChip;
  // When true, the SD chip sits beside an HD input, so its status goes into g_AdChip.sdVs and
  // sdLoss and does not overwrite the channel's own standard in viParam.
  const bool sdBeside = d->viType >= 20 && d->viType <= 45 && !(d->boardType == 30 && d->boardTypeEx == 0);
  for (uint32_t c = 0; c < g_AdChip.sdChipCount; ++c) {
    AdPair norm{c, d->voStandard};
    if (DevIoctl(g_AdChip.sdFd, AD_SET_VIDEO_NORM, &norm) != 0) {
      printf("set tw2865(%d) video mode fail\n", c);
      return -1;
    }
    AdSdStatus st{};
    st.chip = c;
    // Filled in beforehand, so an entry that the driver leaves untouched reads as the board's
    // standard.
    for (uint32_t& v : st.vs) v = d->voStandard;
    bool answered = DevIoctl(g_AdChip.sdFd, AD_GET_SD_STATUS, &st) == 0;
    if (!answered) printf("SD chip %u: no status answer, ports keep their state\n", c);
    for (uint32_t p = 0; p < per; ++p) {
      // With a range from 8 and 4 inputs per chip, input 2 of chip 1 is channel 8 + 2 + 4 = 14.
      // Channels past the count are passed over, since the last chip may be only partly used.
      uint32_t chan = RangeFirst() + p + c * per;
      if (chan >= ChanCnt()) continue;
      AdChipChn port{c, p, d->viType >= 20 && d->viType <= 48 ? d->voStandard : viParam[chan].vs, 0};
      DevIoctl(g_AdChip.sdFd, AD_SET_PORT_NORM, &port);
      if (!answered) continue;
      if (sdBeside) {
        // The status is looked up by the input number from the board table, which can differ from
        // the loop's p.
        uint32_t q = viParam[chan].sdAdChn;
        if (q >= 8) continue;
        StoreShared(g_AdChip.sdVs[chan], st.vs[q]);
        StoreShared(g_AdChip.sdLoss[chan], st.loss[q]);
        continue;
      }
      if (p >= 8) continue;
      ViParam& v = viParam[chan];
      v.bLossSig = st.loss[p];
      if (st.vs[p] != v.vs) {
        // A lost input falls back to the board's standard. A standard that fails IsValidVs is
        // printed and the old one kept, together with its height.
        uint32_t vs = st.loss[p] ? d->voStandard : st.vs[p];
        if (!IsValidVs(vs)) {
          printf("chan %u: SD chip answered standard %u, kept %u\n", chan, vs, v.vs);
          continue;
        }
        v.vs = vs;
        v.height = vs == kVsPal ? 576 : 480;
      }
    }
  }
  for (uint32_t c = 0; c < g_AdChip.sdChipCount; ++c) {
    AdPair m{c, mode};
    DevIoctl(g_AdChip.sdFd, AD_SET_SD_MODE, &m);
  }
  return 0;
}

void CtrlSdSignal(uint32_t chip, uint32_t chn, uint32_t on) {
  const DspInitPara* d = Dip();
  // On these boards the SD output is switched through the HD device. The last field of the request
  // is 2 for SD here and 1 for HD in CtrlHdSignal.
  bool onHd = IsTviBoard() || (d->boardType == 30 && d->boardTypeEx == 0);
  AdChipChn r{chip, chn, on, 2};
  if (AdIoctl(onHd ? g_AdChip.hdFd : g_AdChip.sdFd, AD_VIDEO_OUT_CTRL, &r) != 0)
    printf("line %d, CtrlSdSignal tw2964(%d) video output ctrl fail\n", onHd ? 832 : 839, chn);
}

void CtrlHdSignal(uint32_t chip, uint32_t chn, uint32_t on) {
  AdChipChn r{chip, chn, on, 1};
  if (AdIoctl(g_AdChip.hdFd, AD_VIDEO_OUT_CTRL, &r) != 0) printf("set tp2802Adfd(%d) video output ctrl fail\n", chip);
  // Switching an input off also writes zero equaliser values to it, except for build code 3.
  // Switching on leaves the equaliser alone.
  if (on || g_pDspInitPara->reserved[reserved_word::kAdBuild] == 3) return;
  EqReq eq{static_cast<uint8_t>(chip), static_cast<uint8_t>(chn), 0, 0, EqVariant()};
  if (AdIoctl(g_AdChip.hdFd, AD_EQ_WRITE, &eq) != 0) printf("set soft eq failed");
}

uint8_t EqVariant() {
  uint32_t code = g_pDspInitPara->reserved[reserved_word::kAdBuild];
  return code == 2 ? 1 : code == 3 ? 2 : 0;
}

void Tp2802SetPortMode(uint32_t chip, uint32_t chn, uint32_t mode) {
  AdTriple r{chip, chn, mode};
  if (AdIoctl(g_AdChip.hdFd, AD_SET_TVI_PORT_MODE, &r) != 0) printf("set Nvp6124(%d) video output ctrl fail\n", chip);
}

void Nvp6124SetPortOutput(uint32_t chip, uint32_t port, uint32_t on) {
  AdTriple r{chip, port, on};
  if (AdIoctl(g_AdChip.nvpFd, NVP_SET_PORT_OUTPUT, &r) != 0) printf("set Nvp6124(%d) video output ctrl fail\n", chip);
}

void Nvp6124SetChnOutput(uint32_t chip, uint32_t port, uint32_t on) {
  AdTriple r{chip, port, on};
  if (AdIoctl(g_AdChip.nvpFd, NVP_SET_CHN_OUTPUT, &r) != 0) printf("set Nvp6124(%d) video output ctrl fail\n", chip);
}

int32_t SetHdAdPortMode(uint32_t chan, uint32_t portMode) {
  if (chan >= kViParamCnt) return 0;
  ViParam& p = viParam[chan];
  p.portMode = portMode;
  // A device number outside the table falls back to record 0, so the read stays in bounds.
  const ViDevInfo& dev = viDev_Info[p.ViDev < kViDevCnt ? p.ViDev : 0];
  // Channels pair as even and odd neighbours, 6 with 7. The partner is used only in the trace
  // below.
  uint32_t partner = (chan & 1) ? chan - 1 : chan + 1;
  printf("[SetHdAdPortMode]chan:%u chanRelaPor:%u AdType:%u viDev:%u ad chip:%u chn:%u dev chipIdx:%u prot:%u "
         "NvpHdPort:%d\n",
         chan, partner, portMode, p.ViDev, p.hdAdChip, p.hdAdChn, dev.adChip, dev.hdPort, dev.nvpHdPort);
  // Each mode first switches off the path it leaves and then switches on the other: mode 0 ends on
  // the HD chip, mode 1 on the NVP6124. Another value is stored in portMode but moves no output.
  if (portMode == 0) {
    Nvp6124SetPortOutput(dev.adChip, dev.nvpHdPort, 0);
    Nvp6124SetChnOutput(p.hdNvpChip, p.hdNvpPort, 0);
    CtrlHdSignal(dev.adChip, dev.hdPort, 1);
    Tp2802SetPortMode(p.hdAdChip, p.hdAdChn, 1);
  } else if (portMode == 1) {
    CtrlHdSignal(dev.adChip, dev.hdPort, 0);
    Tp2802SetPortMode(p.hdAdChip, p.hdAdChn, 0);
    Nvp6124SetPortOutput(dev.adChip, dev.nvpHdPort, 1);
    Nvp6124SetChnOutput(p.hdNvpChip, p.hdNvpPort, 1);
  }
  return 0;
}

int32_t HostSetAdPortMode(uint32_t chan, uint32_t* pParam) {
  if (!IsViChanInRange(chan) || viParam[chan].bClosed == 1) return 0;
  // Nonzero bNvpDetect blocks the host's choice of mode. This and the other refusals return 0, so
  // the host gets no error.
  if (!IsOwnChan(chan) || g_AdChip.bNvpDetect != 0 || !pParam) return 0;
  printf("HostSetAdPortMode chan:%d Portmode:%d pParam%d \n", chan, viParam[chan].portMode, *pParam);
  return SetHdAdPortMode(chan, *pParam ? 1 : 0);
}

int32_t Tw2865SwitchChan(uint32_t chan) {
  if (chan >= kViParamCnt) return 0;
  AdPair r{viParam[chan].sdChipIdx, viParam[chan].ViChn};
  if (AdIoctl(g_AdChip.sdFd, AD_SWITCH_CHAN, &r) != 0) return printf("set tw2865(%d) switch chan fail\n", r.chip);
  return 0;
}

int32_t I2cWriteReg(uint8_t addr, uint32_t reg, uint32_t value) {
  // One register byte and one data byte go out, so only the low 8 bits of value are written.
  I2cRegRead r{addr, {}, reg, 1, value & 0xFF, 1};
  return AdIoctl(g_AdChip.i2cFd, I2C_WRITE, &r) == 0 ? 0 : -1;
}

int32_t I2cReadReg(uint8_t addr, uint32_t reg, uint32_t* pValue) {
  I2cRegRead r{addr, {}, reg, 1, 0, 1};
  bool ok = AdIoctl(g_AdChip.i2cFd, I2C_READ, &r) == 0;
  *pValue = ok ? (r.data & 0xFF) : 0;
  return ok ? 0 : -1;
}

void SetSdiPicParam(uint32_t chan, const uint8_t* body) {
  if (!IsOwnChan(chan) || !body) return;
  uint32_t idx = viParam[chan].sdChipIdx;
  if (idx >= sizeof(SdiI2cAddr)) {
    printf("SetSdiPicParam chan %u: SDI chip index %u out of range\n", chan, idx);
    return;
  }
  uint8_t addr = SdiI2cAddr[idx];
  // Each input has four registers in a row: channel 6 gives k = 8 and so uses registers 35 to 38.
  uint32_t k = 4 * (chan % 4);
  int32_t hueDelta = static_cast<int32_t>(body[6]) - 128;
  // The distance from 128 is scaled to 0 to 30, and bit 7 marks values below the middle. A body
  // byte of 64 gives 15 and then 0x8F; 192 gives 0x0F.
  uint32_t hue = static_cast<uint32_t>((hueDelta < 0 ? -hueDelta : hueDelta) * 30 / 128);
  if (body[6] < 128) hue |= 0x80;
  I2cWriteReg(addr, 27 + k, body[3]);
  // Stored as a signed byte around 128: 128 gives 0 and 64 gives -16, written as 0xF0.
  I2cWriteReg(addr, 28 + k, static_cast<uint32_t>((static_cast<int32_t>(body[2]) - 128) / 4) & 0xFF);
  I2cWriteReg(addr, 29 + k, hue);
  I2cWriteReg(addr, 30 + k, body[5]);
}

void FpgaViReset(uint32_t chan, uint32_t bResetAll) {
  if (RangeCount() == 0) return;
  printf("FUNC %s chan=%d bResetAll=%d\n", "FpgaViReset", chan, bResetAll);
  uint32_t first = RangeFirst();
  // The chip address comes from the first local channel, so one chip serves the whole local range
  // here.
  uint32_t idx = viParam[first < kViParamCnt ? first : 0].sdChipIdx;
  uint8_t addr = SdiI2cAddr[idx < sizeof(SdiI2cAddr) ? idx : 0];
  if (bResetAll) {
    I2cWriteReg(addr, 6, 0);
    return;
  }
  if (!IsOwnChan(chan) || chan < first || chan - first > 3) return;
  // Clears one bit and sets the others, counting down from bit 3: the first channel of the range
  // writes 0xF7 and the fourth 0xFE. A reset of all writes 0 instead.
  I2cWriteReg(addr, 6, 0xFF & ~(1u << (3 - (chan - first))));
}

void SetZevioGpio(uint32_t row, uint32_t bit, uint32_t value) {
  int fd = DevOpen("/dev/zevio", O_RDWR);
  if (fd < 0) {
    printf("open zevio failed");
    return;
  }
  // Rows above 254 send no request; the device is just opened and closed again.
  if (row <= 254) {
    uint16_t word = static_cast<uint16_t>(GpioWord(row, bit, value ? 1 : 0));
    if (DevIoctl(fd, ZEVIO_GPIO_OUT, &word) != 0)
      printf("ZEVIO_GPIO_OUT failed row = %d bit = %d value = %d\n", GpioRow(word), GpioBit(word), GpioLevel(word));
  }
  DevClose(fd);
}
