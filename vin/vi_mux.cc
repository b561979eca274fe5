// ReConfigMuxVi holds ViReconfigLock from start to end; RefreshMixVideo runs with the
// caller holding it. RestartViChnEnc takes an encode record's lock inside.
#include "vin/vi_mux.h"

#include <cstdio>
#include <mutex>
#include <utility>

#include "core/dsp_init_para.h"
#include "platform/dev.h"
#include "platform/mpi_sys_reg.h"
#include "platform/mpi_vpss.h"
#include "venc/enc_ctrl.h"
#include "venc/enc_setup.h"
#include "vin/ad_requests.h"
#include "vin/vi_attr_reset.h"
#include "vin/vi_calls.h"
#include "vin/vi_chan_ctl.h"
#include "vin/vi_chip_dev.h"
#include "vin/vi_dev_attr.h"
#include "vin/vi_helpers.h"
#include "vin/vi_param.h"
#include "vin/vi_status.h"
#include "vin/video_std.h"
#include "vin/vin_start.h"

namespace {

// Moves capture channels between input devices when the mix of camera kinds on a decoder chip
// changes. upDate_ViDev turns a mode code into the device's slot list, programs the chip and the
// output path, then calls ReConfigMuxVi, which stops the device, rewrites viParam through
// UpdateViParam, restarts the device and has ReconfigMux_Module bring each channel's consumers
// along. The old viWorkMode and the bModeChanged mark in viDev_Info must survive until the stop
// and the viParam update have used them. RefreshMixVideo restarts one channel in place, and the
// clock and scan-mode methods write registers directly.
const DspInitPara* Dip() { return g_pDspInitPara; }
// Marks a slot without a channel. SlotOk and the range test in UpdateViParam drop it as long as
// the channel count stays at or below 255.
constexpr uint32_t kFree = 255;
// Capped at the size of viParam, so a loop up to this count cannot index past the table even if
// the start-up parameters name more channels.
uint32_t ChanCnt() { return Dip()->encChanCnt < kViParamCnt ? Dip()->encChanCnt : kViParamCnt; }
// The range test comes first because a free slot holds 255, which must not be used as an index
// into viParam.
bool SlotOk(uint32_t c) { return c < ChanCnt() && viParam[c].bClosed != 1; }

// Together with IsSdKind this leaves some values, such as 0 and 5, in neither group; a port
// reporting one of them is not picked by its kind.
bool IsHdKind(uint32_t vs) { return vs == 6 || vs == 7 || (vs >= 17 && vs <= 20); }
bool IsSdKind(uint32_t vs) { return vs >= 1 && vs <= 4; }

// Packs the request as five bytes. Path 1, chip 0, port 2, two inputs and style 10 go out as 01 00
// 02 02 0a.
void SendMux(uint8_t path, uint32_t chip, uint32_t port, uint8_t inputs, uint32_t style) {
  AdMuxMode m{path, static_cast<uint8_t>(chip), static_cast<uint8_t>(port), inputs, static_cast<uint8_t>(style)};
  // A chip device that is not open counts as a failure. It is only printed, so the caller goes on
  // to restart the VI device either way.
  if (g_AdChip.hdFd <= 0 || DevIoctl(g_AdChip.hdFd, AD_SET_MUX_MODE, &m) != 0)
    printf("fun:%s line %d failed err:%x\n", "upDate_ViDev", __LINE__, -1);
}

// Output of the device's ports to the HD (true) or SD side, and the path GPIO.
void SwitchDevPath(uint32_t dev, bool hd) {
  const ViDevInfo& di = viDev_Info[dev];
  uint32_t g = di.sdGpioSet;
  if (hd) {
    // The side being left is switched off before the GPIO moves, and the new side comes on last,
    // so the two outputs are not both on during the change. HD uses the inverse of the level that
    // selects SD.
    CtrlSdSignal(di.adChip, di.sdPort, 0);
    SetZevioGpio(GpioRow(g), GpioBit(g), !GpioLevel(g));
    CtrlHdSignal(di.adChip, di.hdPort, 1);
  } else {
    CtrlHdSignal(di.adChip, di.hdPort, 0);
    SetZevioGpio(GpioRow(g), GpioBit(g), GpioLevel(g));
    CtrlSdSignal(di.adChip, di.sdPort, 1);
  }
}

struct FixedPair {
  uint8_t a, b;
};
// Mode 0x10000: the fixed slot pairs of each device on models 47 and 48.
constexpr FixedPair kPairs47[4] = {{6, 7}, {4, 5}, {2, 3}, {0, 1}};
constexpr FixedPair kPairs48[8] = {{8, 9}, {10, 11}, {0, 1}, {2, 3}, {4, 5}, {6, 7}, {12, 13}, {14, 15}};

// Results are dropped on purpose of the loop: one channel that fails to stop does not keep the
// next ones from being tried.
void DisableViChns(uint32_t first, uint32_t step, uint32_t n) {
  for (uint32_t i = 0; i < n; ++i) HI_MPI_VI_DisableChn(static_cast<HI_S32>(first + i * step));
}

// Disables a model-46 VI channel, logs the device and way it was bound to, and
// unbinds it.
void UnbindWay(const char* tag, uint32_t viChn) {
  const HI_S32 chn = static_cast<HI_S32>(viChn);
  HI_MPI_VI_DisableChn(chn);
  VI_CHN_BIND_ATTR_S bind{};
  // Read before the unbind, while the binding still exists. It only feeds the log, so a failed
  // read does not prevent the unbind below.
  if (HI_S32 r = HI_MPI_VI_GetChnBind(chn, &bind))
    printf("%s HI_MPI_VI_GetChnBind ViChn:%d failed with %#x!\n", tag, chn, r);
  else
    printf("%s viChn = %d  bind mode  videv = %d,ViWay = %d\n", tag, chn, bind.ViDev, bind.ViWay);
  if (HI_S32 r = HI_MPI_VI_ChnUnBind(chn)) printf("fun:%s,line:%d,unbind failed %x\n", "ReConfigMuxVi", __LINE__, r);
}

}  // namespace

// The numbering depends on the model. Slot 1 of device 2 in a two-input mix is VI channel 9 on
// model 47 (4 * 2 + 1) and 5 on model 48 (2 * 2 + 1). Model 46 leaves a gap between its two
// inputs: slot 1 of device 1 is channel 6 (4 * 1 + 2).
uint32_t MuxSlotViChn(uint32_t viType, uint32_t d, uint32_t k, bool four) {
  if (four) return viType == 47 ? 4 * d + k : 2 * d + k;
  if (viType == 46) return 4 * d + (k ? 2 : 0);
  if (viType == 47) return 4 * d + k;
  return 2 * d + k;
}

// Copies the detected standard of each channel in a marked device's slots into viParam, and gives
// the channel its new device and VI channel. It covers all marked devices, not just the one being
// restarted, and leaves the marks set for ReConfigMuxVi to clear.
void UpdateViParam(uint32_t code) {
  const uint32_t vt = Dip()->viType;
  // The mask test needs both bits 16 and 17, so 0x30005 passes. 0x50000 has only bit 16 of the two
  // and stays out of the two-input group.
  bool two = code == 0x10000 || code == 0x20001 || code == 0x20002 || (code & 0x30000) == 0x30000;
  // On models other than 46 and 47 bit 17 alone is enough, so 0x60000 counts as a two-input mix
  // there and is ignored on 46 and 47.
  if (vt != 46 && vt != 47 && (code & 0x20000)) two = true;
  const bool four = code == 0x50000;
  if (!two && !four) return;
  for (uint32_t d = 0; d < kViDevCnt; ++d) {
    if (viDev_Info[d].bModeChanged != 1) continue;
    for (uint32_t k = 0; k < (four ? 4u : 2u); ++k) {
      uint32_t c = viDev_Info[d].slotChan[k];
      if (c >= ChanCnt() || viParam[c].bClosed == 1) continue;
      ViParam& p = viParam[c];
      uint32_t vs = HdChanStat[c].vs;
      // Checked before vs indexes VideoStdTable. A channel with an invalid standard keeps its old
      // geometry and also its old ViDev and ViChn.
      if (!IsValidVs(vs)) continue;
      const VideoStd& s = VideoStdTable[vs];
      // The period thread reads these words meanwhile.
      StoreShared(p.vs, vs);
      StoreShared(p.width, s.width);
      StoreShared(p.height, s.height);
      StoreShared(p.fps, s.fps);
      StoreShared(p.sizeClass, s.sizeClass);
      p.ViDev = d;
      p.ViChn = MuxSlotViChn(vt, d, k, four);
      // The encoder side is given the same geometry here, before RestartViChnEnc stops and starts
      // the encoders later in the sequence.
      SetEncViSrcParam(c, p.vs, p.sizeClass, p.fps, p.width, p.height);
      printf("UpdateViParam line %d, chan = %d  Videv = %d ViChn = %d,vs = %d viw = %d,viH = %d\n", __LINE__, c, d,
             p.ViChn, p.vs, p.width, p.height);
    }
  }
}

// Handles three groups of codes: 0x10000 puts a fixed channel pair on the HD side, the two-input
// codes choose channels by signal and kind, and 0x50000 gathers a chip's four channels on the even
// device. Any other code changes nothing. In each group the slots are settled first, then the chip
// and the outputs, and the VI restart comes last because it reads the slots.
void upDate_ViDev(uint32_t mode, uint32_t dev) {
  if (dev >= kViDevCnt) {
    printf("fun:%s line:%d videv  =%d out of bound\n", "upDate_ViDev", __LINE__, dev);
    return;
  }
  const uint32_t vt = Dip()->viType;
  ViDevInfo& di = viDev_Info[dev];
  uint32_t* slot = di.slotChan;
  if (mode == 0x10000) {
    uint32_t style = 0, port = di.hdPort;
    if (vt == 46 && dev < 2) {
      // Device 0 takes channels 2 and 3, device 1 takes 0 and 1. The port is reversed in the same
      // way: 1 for device 0 and 0 for device 1, before the shift for build 2.
      slot[0] = dev == 0 ? 2 : 0;
      slot[1] = slot[0] + 1;
      style = dev == 0 ? 10 : 5;
      port = (dev == 0 ? 1 : 0) + (tpBuild == 2 ? 1 : 0);  // build 2 numbers its HD ports from 1
    } else if (vt == 47) {
      // The pair table has four rows; a higher device keeps the slots it already has.
      if (dev < 4) {
        slot[0] = kPairs47[dev].a;
        slot[1] = kPairs47[dev].b;
      }
      // Style 5 goes with the lower pair of a chip's four channels and 10 with the upper. On model
      // 47 the even devices hold the upper pairs, such as 2 and 3 on device 2.
      style = dev & 1 ? 5 : 10;
    } else if (vt == 48) {
      slot[0] = kPairs48[dev].a;
      slot[1] = kPairs48[dev].b;
      // On this model ReConfigMuxVi compares all four slots with the pair device, so channels left
      // over from a four-input mix would make it stop the pair needlessly.
      slot[2] = slot[3] = kFree;
      // The parity is the reverse of model 47 because here the even devices hold the lower pairs,
      // such as 0 and 1 on device 2.
      style = dev & 1 ? 10 : 5;
    } else {
      style = GetViMuxStyle(1, dev);
    }
    if (vt == 48) printf("AD_SET_MUX_MODE dev = %d port = %d style = %d\n", dev, port, style);
    SendMux(1, di.adChip, port, 2, style);
    SwitchDevPath(dev, true);
    ReConfigMuxVi(dev, 0, 1, 1, 0x10000);
    return;
  }
  const bool twoCode = mode == 0x20001 || mode == 0x20002 || (mode & 0x30000) == 0x30000;
  if (twoCode && mode != 0x50000) {
    const bool odd = dev & 1;
    // First channel of the device's decoder chip, at four channels a chip. Odd devices look for HD
    // cameras among these four and even devices for SD ones.
    const uint32_t base = 4 * di.adChip;
    auto sig = [&](uint32_t c) { return c < kViParamCnt && HdChanStat[c].loss == 0; };
    // Fills a and b in port order; ports that match after both are taken are ignored. A value
    // still at kFree afterwards means nothing suitable was found.
    auto pick = [&](uint32_t* a, uint32_t* b) {
      for (uint32_t k = 0; k < 4; ++k) {
        // An out-of-range channel reads entry 0 instead, which keeps the table access in bounds.
        uint32_t c = base + k, vs = HdChanStat[c < kViParamCnt ? c : 0].vs;
        bool ok;
        // For 0x20001 only a port with signal and the right kind qualifies, and it can fill a
        // alone. For 0x20002 the even device also accepts ports without signal, while the
        // remaining codes demand signal and kind on both sides.
        if (mode == 0x20001) ok = odd ? sig(c) && IsHdKind(vs) : sig(c) && IsSdKind(vs);
        else if (mode == 0x20002) ok = odd ? sig(c) && IsHdKind(vs) : (sig(c) && IsSdKind(vs)) || !sig(c);
        else ok = sig(c) && (odd ? IsHdKind(vs) : IsSdKind(vs));
        if (!ok) continue;
        if (*a == kFree) *a = c;
        else if (*b == kFree && mode != 0x20001) *b = c;
      }
      // The second input for 0x20001 is a port without signal. Odd devices search down from port 3
      // and even ones up from port 0, so with ports 1 and 2 lost the even device gets 1 and the
      // odd one 2.
      if (mode == 0x20001) {
        for (uint32_t k = 0; k < 4; ++k) {
          uint32_t c = odd ? base + 3 - k : base + k;
          if (!sig(c)) {
            *b = c;
            break;
          }
        }
      }
    };
    uint32_t a = kFree, b = kFree;
    pick(&a, &b);
    // A slot for which nothing was picked keeps its previous channel.
    if (a != kFree) slot[0] = a;
    if (b != kFree) slot[1] = b;
    // The slot index decides the VI channel, so ascending order gives the lower channel number the
    // lower VI channel.
    if (slot[1] < slot[0]) std::swap(slot[0], slot[1]);
    slot[2] = slot[3] = kFree;
    if (mode == 0x20001 || (!odd && mode == 0x20002))
      printf(odd ? "viDev = %d mux_A = %d mux_B=%d,HdPort = %d\n" : "viDev = %d mux_A = %d mux_B=%d,sdPort = %d\n", dev,
             slot[0], slot[1], odd ? di.hdPort : di.sdPort);
    else
      printf("viDev = %d mux_A = %d mux_B=%d\n", dev, slot[0], slot[1]);
    // The call receives the device but not the slots, so the new picks are stored in slotChan
    // ahead of it.
    uint32_t style = GetViMuxStyle(2, dev);
    printf("AD_SET_MUX_MODE style = %d\n", style);
    SendMux(odd ? 1 : 2, di.adChip, odd ? di.hdPort : di.sdPort, 2, style);
    SwitchDevPath(dev, odd);
    ReConfigMuxVi(dev, 0, 1, odd ? 1 : 0, mode);
    return;
  }
  if (mode == 0x50000) {
    // With four inputs the even device carries the whole chip. The odd one loses its output and
    // its slots and returns without a VI restart, so its bModeChanged and viWorkMode stay as they
    // were.
    if (dev & 1) {
      CtrlHdSignal(di.adChip, di.hdPort, 0);
      slot[0] = slot[1] = slot[2] = slot[3] = kFree;
      return;
    }
    // Chip 1, for example, gives slots 4, 5, 6 and 7.
    if (vt >= 46 && vt <= 48)
      for (uint32_t k = 0; k < 4; ++k) slot[k] = 4 * di.adChip + k;
    printf("viDev = %d mux_A = %d mux_B=%d mux_C = %d mux_D=%d\n", dev, slot[0], slot[1], slot[2], slot[3]);
    SendMux(2, di.adChip, di.sdPort, 4, 11);
    SwitchDevPath(dev, false);
    ReConfigMuxVi(dev, 0, 2, 0, 0x50000);
  }
}

// Restarts device d with w = 0, 1 or 2 for one, two or four inputs. The order matters: stop by the
// old numbering, update viParam, set up the device, start its channels, then move their consumers.
// The result is that of disabling the device; later failures are only printed.
int32_t ReConfigMuxVi(uint32_t d, uint32_t bt1120, uint32_t w, uint32_t bHd, uint32_t code) {
  const uint32_t vt = Dip()->viType;
  ViDevInfo& di = viDev_Info[d];
  printf("fun:%s viDev = %d ,viWorkMode =%d -> %d\n", "ReConfigMuxVi", d, di.viWorkMode, w);
  std::lock_guard<OsalMutex> g(ViReconfigLock);
  auto isMine = [&](uint32_t c) {
    for (uint32_t s : di.slotChan)
      if (s != kFree && s == c) return true;
    return false;
  };
  // A channel about to be delivered by d must not also be running on its pair device, so the pair
  // is stopped first if it holds one of d's channels. A pair in four-input mode is stopped without
  // comparing slots. The pair's own mode and slots are left unchanged.
  if (vt == 48 && di.pairDev < kViDevCnt) {
    const uint32_t p = di.pairDev;
    const ViDevInfo& pd = viDev_Info[p];
    if (pd.viWorkMode == 0 && isMine(pd.slotChan[0])) {
      DisableViChns(2 * p, 1, 1);
      HI_MPI_VI_DisableDev(static_cast<HI_S32>(p));
      printf("1mux stopViDev = %d\n", p);
    } else if (pd.viWorkMode == 1 && ((SlotOk(pd.slotChan[0]) && isMine(pd.slotChan[0])) ||
                                      (SlotOk(pd.slotChan[1]) && isMine(pd.slotChan[1])))) {
      DisableViChns(2 * p, 1, 2);
      HI_MPI_VI_DisableDev(static_cast<HI_S32>(p));
      printf("2mux stopDev = %d revA = %d, revB = %d,A = %d,B=%d\n", p, pd.slotChan[0], pd.slotChan[1], di.slotChan[0],
             di.slotChan[1]);
    } else if (pd.viWorkMode == 2) {
      DisableViChns(2 * p, 1, 4);
      HI_MPI_VI_DisableDev(static_cast<HI_S32>(p));
      printf("4mux stopDev = %d\n", p);
    }
  }
  // Selected by the mode still stored from the last start, not by w, since the channels to stop
  // are those the old mode started. Going from two inputs to four on model 47 device 2 stops
  // channels 8 and 9 only.
  switch (di.viWorkMode) {
    case 0: DisableViChns(vt == 47 ? 4 * d : 2 * d, 1, 1); break;
    case 1:
      if (vt == 46) {
        UnbindWay("A", 4 * d);
        UnbindWay("B", 4 * d + 2);
      } else {
        DisableViChns(vt == 47 ? 4 * d : 2 * d, 1, 2);
      }
      break;
    default:
      // Models 46 and 47 keep four VI channels a device, from 4 * d. Model 46 must also release
      // the bindings, as its channels are bound again by way below.
      if (vt == 46 || vt == 47) {
        DisableViChns(4 * d, 1, 4);
        if (vt == 46)
          for (uint32_t k = 0; k < 4; ++k)
            if (HI_MPI_VI_ChnUnBind(static_cast<HI_S32>(4 * d + k)))
              printf("fun:%s,line:%d,unbind failed\n", "ReConfigMuxVi", __LINE__);
      } else {
        DisableViChns(2 * d, 1, 4);
      }
      break;
  }
  HI_S32 result = HI_MPI_VI_DisableDev(static_cast<HI_S32>(d));
  if (result) printf("fun:%s,line:%d VI dev %d disable fail, %x \n", "ReConfigMuxVi", __LINE__, d, result);
  // Runs after the old channels are stopped and before the start loop, which takes ViDev, ViChn
  // and the picture size from viParam. It needs bModeChanged still set; without the mark the
  // channels would start with their old numbers.
  UpdateViParam(code);
  GetViDev_Mux(static_cast<int32_t>(d), &di.devAttr, static_cast<int32_t>(bt1120), static_cast<int32_t>(w),
               static_cast<int32_t>(bHd));
  printf("Videv = %d,enIntfMode = %d,scanMode = %d,workMode = %d\n", d, di.devAttr.enIntfMode, di.devAttr.enScanMode,
         di.devAttr.enWorkMode);
  SetViDevAttrAndEnable(static_cast<int32_t>(d), &di.devAttr);
  const uint32_t slots = w == 0 ? 1 : w == 1 ? 2 : 4;
  for (uint32_t k = 0; k < slots; ++k) {
    uint32_t c = di.slotChan[k];
    // Free slots and closed channels are passed over, so the device can run with fewer channels
    // than its mode allows.
    if (!SlotOk(c)) continue;
    ViParam& p = viParam[c];
    if (w == 0 || (w == 1 && bHd)) GetDefaultViChnAttr(c, &g_ViChnAttrMain[c], &g_ViChnAttrMinor[c], 0);
    else FillViChnAttr(c, &g_ViChnAttrMain[c], &g_ViChnAttrMinor[c]);
    // Channels 2 and 6 are the second inputs of devices 0 and 1 (4 * d + 2) and take way 1; the
    // others take way 0. The binding is made before the channel is started.
    if (vt == 46 && HI_MPI_VI_ChnBind(static_cast<HI_S32>(p.ViChn), static_cast<HI_S32>(p.ViDev),
                                      p.ViChn == 2 || p.ViChn == 6 ? 1 : 0))
      printf("fun:%s,line:%d,bind failed\n", "ReConfigMuxVi", __LINE__);
    StartViByChn(c, &g_ViChnAttrMain[c], &g_ViChnAttrMinor[c], 0);
    // Called once the channel has its new ViDev and ViChn, as the consumers are bound to that
    // pair. A failure here does not stop the remaining slots.
    if (int32_t r = ReconfigMux_Module(c))
      printf("fun:%s line:%d failed chan = %d err = %x\n", "ReConfigMuxVi", __LINE__, c, r);
  }
  // Cleared and stored only at the end, because UpdateViParam needed the mark and the stop above
  // needed the old mode.
  di.bModeChanged = 0;
  di.viWorkMode = w;
  di.bHdDev = bHd;
  return result;
}

// Runs each step even if an earlier one failed, so one broken binding does not leave the other
// consumers on the old VI channel. Only the result of reConfigSmd is returned; the earlier errors
// are just printed.
int32_t ReconfigMux_Module(uint32_t chan) {
  printf("ReconfigMux_Module chan = %d\n", chan);
  auto step = [&](int32_t r) {
    if (r) printf("fun:%s line:%d failed chan = %d err = %x\n", "ReconfigMux_Module", __LINE__, chan, r);
  };
  step(ReconfigMuxVitoVpss(chan));
  step(ReconfigMuxVitoVda(chan));
  step(ReConfigMuxViToMaskRgn(chan));
  step(RestartViChnEnc(chan));
  int32_t r = reConfigSmd(chan);
  if (r) printf("reConfigSmd chan = %d,failed  = 0x%x\n", chan, r);
  return r;
}

int32_t setVpssParam(uint32_t chan) {
  const ViParam& p = viParam[chan];
  const HI_S32 grp = static_cast<HI_S32>(p.mainVpssGrp);
  if (Dip()->viType == 46) {
    // Image enhancement only for HD pictures.
    VPSS_GRP_ATTR_S attr{};
    // The attributes are read first so that only bIeEn changes. A failure is printed and the size
    // is still set below.
    HI_S32 r = HI_MPI_VPSS_GetGrpAttr(grp, &attr);
    if (r == HI_SUCCESS) {
      attr.bIeEn = p.bHdMode == 1;
      r = HI_MPI_VPSS_SetGrpAttr(grp, &attr);
    }
    if (r != HI_SUCCESS) printf("Func %s, Line %d, err 0x%x\n", "setVpssParam", __LINE__, r);
  }
  VPSS_CHN_MODE_S mode{};
  if (HI_S32 r = HI_MPI_VPSS_GetChnMode(grp, 0, &mode)) {
    printf("%s(%d):failed with %#x!\n", "setVpssParam", __LINE__, r);
    return r;
  }
  // The mode is written only if the size differs, which spares the group a needless change.
  if (mode.u32Width != p.width || mode.u32Height != p.height) {
    mode.u32Width = p.width;
    mode.u32Height = p.height;
    if (HI_S32 r = HI_MPI_VPSS_SetChnMode(grp, 0, &mode)) {
      printf("%s(%d):failed with %#x!\n", "setVpssParam", __LINE__, r);
      return r;
    }
  }
  return 0;
}

int32_t ReconfigMuxVitoVpss(uint32_t chan) {
  const ViParam& p = viParam[chan];
  // Its result is not used: the group is moved to the new VI channel even if its size could not be
  // set.
  setVpssParam(chan);
  MPP_CHN_S vi{HI_ID_VIU, static_cast<HI_S32>(p.ViDev), static_cast<HI_S32>(p.ViChn)};
  auto rebind = [&](uint32_t grp) {
    MPP_CHN_S dst{HI_ID_VPSS, static_cast<HI_S32>(grp), 0}, src{};
    // The old source has to be found and unbound before the new one is bound. A group with no
    // source fails at this step and stays unbound, unlike in ReconfigMuxVitoVda.
    HI_S32 r = HI_MPI_SYS_GetBindbyDest(&dst, &src);
    if (r == HI_SUCCESS) r = HI_MPI_SYS_UnBind(&src, &dst);
    if (r == HI_SUCCESS) r = HI_MPI_SYS_Bind(&vi, &dst);
    if (r != HI_SUCCESS) printf("Func %s, Line %d, err 0x%x\n", "ReconfigMuxVitoVpss", __LINE__, r);
    return r;
  };
  if (rebind(p.mainVpssGrp) != HI_SUCCESS) return -1;
  // Without static mode the main encoder has a group of its own fed by the VI
  // channel: it moves with the channel too, or the main stream would go on showing
  // whatever camera now reaches the channel's old VI channel.
  const uint32_t encGrp = GetViEncVpssGrp(chan);
  // Group 0 is taken to mean that there is no separate encoder group.
  if (p.bStaticMode == 0 && encGrp != 0 && rebind(encGrp) != HI_SUCCESS) return -1;
  return 0;
}

int32_t ReconfigMuxVitoVda(uint32_t chan) {
  const ViParam& p = viParam[chan];
  MPP_CHN_S dst{HI_ID_VDA, 0, static_cast<HI_S32>(p.vdachan)}, src{};
  MPP_CHN_S vi{HI_ID_VIU, static_cast<HI_S32>(p.ViDev), static_cast<HI_S32>(p.ViChn)};
  // A channel not bound yet is not an error here; the unbind is skipped and the bind below makes
  // its first binding.
  if (HI_MPI_SYS_GetBindbyDest(&dst, &src) == HI_SUCCESS) {
    if (HI_S32 r = HI_MPI_SYS_UnBind(&src, &dst)) {
      printf("Func %s, Line %d, err 0x%x\n", "ReconfigMuxVitoVda", __LINE__, r);
      return r;
    }
  }
  if (HI_S32 r = HI_MPI_SYS_Bind(&vi, &dst)) {
    printf("Func %s, Line %d, err 0x%x\n", "ReconfigMuxVitoVda", __LINE__, r);
    return r;
  }
  return 0;
}

int32_t ReConfigMuxViToMaskRgn(uint32_t chan) { return MoveMaskRgnToViChn(chan, viParam[chan].ViChn); }

int32_t RestartViChnEnc(uint32_t chan) {
  // The main record is restarted in any case, the one at chan + 32 only if its encoder has been
  // made. Each lock is released before the next is taken, so the two are never held together.
  for (uint32_t rec : {chan, chan + 32}) {
    EncCtrl& e = encCtrl[rec];
    if (rec != chan && !e.bEncoderMade) continue;
    std::lock_guard<OsalMutex> g(e.encLock);
    stop_venc_grp(rec);
    start_venc_grp(rec);
  }
  return 0;
}

void RefreshMixVideo(uint32_t chan) {
  ViParam& p = viParam[chan];
  // The channel is stopped before its attributes are rebuilt and before the binding or the device
  // under it is changed.
  StopViByChn(chan);
  if (p.bHdMode) GetDefaultViChnAttr(chan, &g_ViChnAttrMain[chan], &g_ViChnAttrMinor[chan], 0);
  else FillViChnAttr(chan, &g_ViChnAttrMain[chan], &g_ViChnAttrMinor[chan]);
  if (g_AdChip.bWD1Double == 1) {
    if (Dip()->viType == 46) {
      HI_MPI_VI_ChnUnBind(static_cast<HI_S32>(p.ViChn));
      HI_MPI_VI_ChnBind(static_cast<HI_S32>(p.ViChn), static_cast<HI_S32>(p.ViDev), p.ViChn == 2 || p.ViChn == 6);
    }
    if (tpBuild == 4) {
      // On build 4 the whole device is set up again: disabled, given new attributes, then enabled.
      // Standards 17 and 18 use mode 0 and the others mode 4.
      uint32_t bt = p.vs == 17 || p.vs == 18 ? 0 : 4;
      printf("viParam[chan].vs:%d chan:%d bt1120Mode:%d \n", p.vs, chan, bt);
      if (HI_S32 r = HI_MPI_VI_DisableDev(static_cast<HI_S32>(p.ViDev)))
        printf("%s, line %d VI dev %d disable fail, %x \n", "RefreshMixVideo", __LINE__, p.ViDev, r);
      ViDevInfo& di = viDev_Info[p.ViDev < kViDevCnt ? p.ViDev : 0];
      GetViDev_Mux(static_cast<int32_t>(p.ViDev), &di.devAttr, static_cast<int32_t>(bt), 0,
                   static_cast<int32_t>(p.bHdMode));
      SetViDevAttrAndEnable(static_cast<int32_t>(p.ViDev), &di.devAttr);
    } else {
      // Other builds leave the device running and change only the scan bit: an SD picture is set
      // as interlaced, an HD one as progressive.
      SetScanMode(p.ViChn, p.bHdMode == 0);
    }
  }
  StartViByChn(chan, &g_ViChnAttrMain[chan], &g_ViChnAttrMinor[chan], 0);
  if (!LoadShared(p.bChnEnabled)) {
    if (int32_t r = enable_ViChan(chan))
      printf("Func: %s, HI_MPI_VI_EnableChn fail chan = %d viChn %d, s32Ret %x\n", "RefreshMixVideo", chan, p.ViChn, r);
  }
  // ViDev and ViChn do not change in this method, so the VPSS and VDA bindings can stay. Only the
  // picture size, the mask regions and the encoders are brought up to date.
  if (g_AdChip.portStaticMode == 1) {
    auto step = [&](int32_t r) {
      if (r) printf("fun:%s line:%d failed chan = %d err = %x\n", "RefreshMixVideo", __LINE__, chan, r);
    };
    step(setVpssParam(chan));
    step(ReConfigMuxViToMaskRgn(chan));
    step(RestartViChnEnc(chan));
  }
}

int32_t SetScanMode(uint32_t viChn, uint32_t bInterlaced) {
  if (g_AdChip.bWD1Double != 1) return 0;
  // The registers lie 0x2000 apart, so VI channel 2 uses 0x20594300.
  const HI_U32 reg = 0x20590300 + 0x2000 * viChn;
  printf("SetScanMode   RegViChn:%#x RegScanMode:%#x bInterlaced:%d ViChn:%d\n", reg, reg, bInterlaced, viChn);
  HI_U32 v = 0;
  if (HI_MPI_SYS_GetReg(reg, &v) != HI_SUCCESS) {
    printf("HI_MPI_SYS_GetReg fail 0x%08x.addr=\n", reg);
    return -1;
  }
  // Bit 7 is cleared for interlaced and set for progressive; the other bits keep the value just
  // read.
  v = bInterlaced ? v & ~0x80u : v | 0x80u;
  if (HI_MPI_SYS_SetReg(reg, v) != HI_SUCCESS) {
    printf("HI_MPI_SYS_SetReg fail 0x%08x.addr=\n", reg);
    return -1;
  }
  printf("SetScanMode ok");
  return 0;
}

int32_t ReConfigViuClk(uint32_t chan) {
  if (chan >= kViParamCnt) return -1;
  static constexpr HI_U32 kClkReg[4] = {0x200F0000, 0x200F0004, 0x200F004C, 0x200F0050};
  const ViParam& p = viParam[chan];
  // The address table has four entries, so a higher device is refused before it is used as an
  // index.
  if (p.ViDev > 3) {
    printf("chan=%d viParam[chan].ViDev=%d error\n", chan, p.ViDev);
    return -1;
  }
  // Loss of signal wins over the device's parity: an odd device without signal gets 1, not 2.
  HI_U32 v = LoadShared(p.bLossSig) ? 1 : (p.ViDev & 1) ? 2 : 0;
  HI_S32 r = HI_MPI_SYS_SetReg(kClkReg[p.ViDev], v);
  if (r) printf("func %s line %d error with %#x\n", "ReConfigViuClk", __LINE__, r);
  return r;
}

int32_t ConfigSysClk(uint32_t kind) {
  static constexpr HI_U32 kReg0C[3] = {0x3C1041, 0x3C2048, 0x3C2063};
  if (kind > 2) return -1;
  uint32_t hd = 0, sd = 0, none = 0;
  for (uint32_t c = 0; c < ChanCnt(); ++c) {
    // A channel without signal counts as neither kind, so a lost SD camera does not hold the SD
    // setting. The sd count alone affects the result; the others are for the log.
    if (LoadShared(viParam[c].bLossSig)) ++none;
    else if (viParam[c].bHdMode) ++hd;
    else ++sd;
  }
  if (HI_MPI_SYS_SetReg(0x2003000C, kReg0C[kind]) != HI_SUCCESS) {
    printf("HI_MPI_SYS_SetReg fail 0x%08x.addr=\n", 0x2003000C);
    return -1;
  }
  // Only kind 1 depends on the cameras: 0x0C160000 without SD channels, 0x0C140000 as soon as
  // there is one.
  HI_U32 target = kind == 0 ? 0x160A0000 : kind == 2 ? 0x0C085000 : sd == 0 ? 0x0C160000 : 0x0C140000;
  HI_U32 cur = 0;
  if (HI_MPI_SYS_GetReg(0x20030008, &cur) != HI_SUCCESS) {
    printf("HI_MPI_SYS_GetReg fail 0x%08x.addr=\n", 0x20030008);
    return -1;
  }
  // The register at 0x2003000C is written on each call, but this one only when its value would
  // change.
  if (cur == target) return 0;
  printf("HI_MPI_SYS_SetReg value  0x%x. hdNum= %d , sdChanNum %d  noSignalChan Num %d ,RegValueGet %x \n", target, hd,
         sd, none, cur);
  if (HI_MPI_SYS_SetReg(0x20030008, target) != HI_SUCCESS) {
    printf("HI_MPI_SYS_SetReg fail 0x%08x.addr=\n", 0x20030008);
    return -1;
  }
  return 0;
}
