// Commands 159 (output mode of an HD display) and 116 (standard of the CVBS display).
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "core/cascade_master.h"
#include "core/dsp_init_para.h"
#include "core/host_cmd.h"
#include "core/pciv_msg.h"
#include "core/vi_type.h"
#include "platform/dev.h"
#include "venc/enc_ctrl.h"
#include "venc/enc_setup.h"
#include "venc/zero_enc.h"
#include "vout/disp_chan.h"
#include "vout/hdmi_out.h"
#include "vout/menu_layer.h"
#include "vout/vo_reconfig.h"
#include "vout/vout_cmds.h"
#include "vout/vout_start.h"

namespace {

constexpr uint32_t kCvbsDisp = 2;
constexpr uint32_t kZeroRec = 64;
constexpr uint32_t kVoStdMsgType = 21;
constexpr int32_t kVoStdMsgWaitMs = 2000;
constexpr uint32_t kFullFill = 0x80808080;

// Only the success of the query counts, not the state it reports. A failure closes the layer, so
// callers must not go on drawing on it.
int32_t ShowState(uint32_t layer) {
  int32_t shown = 0;
  if (DevIoctl(g_HifbLayerInfo[layer].fd, FBIOGET_SHOW_HIFB, &shown) < 0) {
    printf("Get show failed!\n");
    CloseLayer(layer);
    return -1;
  }
  return 0;
}

// Clears a re-opened menu layer between two show-state queries.
int32_t ClearMenuLayer(uint32_t layer, uint32_t value, const char* beginFailText, int32_t failResult) {
  if (ShowState(layer)) return failResult;
  const HifbLayerInfo& l = g_HifbLayerInfo[layer];
  const TDE2_RECT_S all{0, 0, g_LayerSurface[layer].u32Width, g_LayerSurface[layer].u32Height};
  // An empty surface or a layer without a width leaves nothing to fill and is answered with the
  // caller's failure value.
  if (all.u32Width == 0 || all.u32Height == 0 || l.var.xres == 0) return failResult;
  if (FillLayerRect(layer, all, value, beginFailText, failResult)) return failResult;
  return ShowState(layer) ? failResult : 0;
}

// One heap message serves all slaves; its header is rewritten for each chip. The loop stops at the
// smaller of the recorded count and the size limit kMaxRemoteChips.
void SendVoStandardToSlaves(uint32_t std) {
  auto msg = std::make_unique<PcivMsg>();
  for (int32_t i = 0; i < g_RemoteChips.count && i < kMaxRemoteChips; ++i) {
    msg->head = {static_cast<uint32_t>(g_RemoteChips.ids[i]), kVoStdMsgType, 4, 0};
    std::memcpy(msg->body, &std, sizeof(std));
    SendMsgToSlave(msg.get(), PCIV_MSGPORT_CMD, 1, kVoStdMsgWaitMs);
  }
}

}  // namespace

int32_t HostSetVgaMode(uint32_t disp, uint32_t* pParam, uint8_t*) {
  DspInitPara& p = *g_pDspInitPara;
  const uint32_t mode = *pParam;
  // With dispMode above 3 only display 0 takes a mode; with 0 to 3 any display below kDispRecCnt
  // passes.
  if (disp >= kDispRecCnt || (p.dispMode > 3 && disp != 0)) return HOST_CMD_BAD_CHAN;
  if (mode == p.vgaMode[disp]) return HOST_CMD_OK;
  {
    // The display lock covers the restart of the device and is released before the menu layer is
    // rebuilt. ReConfigVo stores the accepted mode in vgaMode, which the transmitter setup further
    // down reads.
    std::lock_guard<OsalMutex> g(g_DispMutex[disp]);
    if (ReConfigVo(disp, mode, 1) != 0) return HOST_CMD_BAD_PARAM;
  }
  const uint32_t layer = g_DispChanParam[disp].menuLayer;
  // The menu layer is opened again after the device has its new timing, so that it takes the new
  // screen size; the clear needs the sizes this leaves behind.
  InitFb(layer);
  configMenu(disp);
  if (layer >= kHifbLayerCnt || ClearMenuLayer(layer, kFullFill, "start job failed!", HOST_CMD_BAD_PARAM))
    return HOST_CMD_BAD_PARAM;
  const bool txDisp = (p.dispMode > 3 && disp == 0) || (p.dispMode <= 3 && disp == 1);
  if (p.dspIdx == 0 && (p.viType == 44 || p.viType == 45) && txDisp) {
    // The transmitter sits on the BT.1120 output: display 1's with dispMode 0 to 3,
    // display 0's above; it follows the mode of that display.
    const DispChanParam& tx = g_DispChanParam[1];
    SII9024_Init(tx.hdmiTxFd, tx.hdmiTxWord1, tx.hdmiTxWord2, p.vgaMode[p.dispMode > 3 ? 0 : 1]);
  }
  return HOST_CMD_OK;
}

// Changes the display, its menu layer, the zero-channel encoder and the slaves in that order, each
// step only if the earlier ones succeeded. Locks are taken as frame, encoder record, display; code
// that needs more than one of them must keep this order to avoid a deadlock.
int32_t HostSetVoStandard(uint32_t disp, uint32_t* pParam, uint8_t*) {
  DspInitPara& p = *g_pDspInitPara;
  const uint32_t std = *pParam;
  if (disp != kCvbsDisp) return HOST_CMD_BAD_CHAN;
  if (std != 1 && std != 2) {
    printf("HostSetVoStandard: standard %u is neither 1 nor 2\n", std);
    return HOST_CMD_BAD_PARAM;
  }
  if (std == p.voStandard) return HOST_CMD_OK;
  printf("standard=%d\n", std);
  // Both copies of the standard must be set before ReConfigVo: voStandard picks the direction in
  // which the windows are scaled, and g_SdStandard (1 NTSC, 0 PAL) picks the timing in
  // GetVoCfg_SD.
  p.voStandard = std;
  g_SdStandard = std == 1 ? 1 : 0;
  const bool zero = p.bSupportZeroEncode == 1;
  std::lock_guard<OsalMutex> frame(VoFrameMutex);
  // Stays empty and owns nothing when zero encoding is off, so its destructor then unlocks
  // nothing.
  std::unique_lock<OsalMutex> rec;
  if (zero) rec = std::unique_lock<OsalMutex>(encCtrl[kZeroRec].encLock);
  int32_t result = 0;
  if (p.dspIdx == 0) {
    if (zero) {
      // The encoder and its source are stopped before the display changes and started again only
      // once the display and menu layer are done, because the input height changes with the
      // standard.
      if ((result = StopVpssForZeroEnc()) != 0) {
        printf("StopVpssForZeroEnc err!\n");
        return result;
      }
      stop_venc_grp(kZeroRec);
    }
    {
      std::lock_guard<OsalMutex> g(g_DispMutex[kCvbsDisp]);
      // On a device that is not HD, ReConfigVo does not read the mode argument, so 105 has no
      // influence on the CVBS timing.
      result = ReConfigVo(kCvbsDisp, 105, 1);
    }
    if (result == 0) {
      DispChanParam& rec2 = g_DispChanParam[kCvbsDisp];
      rec2.u32ScreenHeight = std == 1 ? 480 : 576;
      const uint32_t layer = rec2.menuLayer;
      InitFb(layer);
      if (layer < kHifbLayerCnt) {
        // Both surfaces take the line count InitFb left in the layer, which the clear then uses as
        // its height.
        g_LayerSurface[layer].u32Height = g_HifbLayerInfo[layer].var.yres;
        g_GuiSurface[layer].u32Height = g_HifbLayerInfo[layer].var.yres;
        result = ClearMenuLayer(layer, kTransparentFill, "HostSetVoStandard start job failed!", -1);
      }
    }
    if (result == 0 && zero) {
      EncCtrl& e = encCtrl[kZeroRec];
      e.inHeight = std == 1 ? 480 : 576;
      e.vs = std;
      if ((result = start_venc_grp(kZeroRec)) != 0) {
        printf("%s, line %d,start_venc_grp err! Ret %x, encChan %d\n", "HostSetVoStandard", __LINE__, result,
               kZeroRec);
      } else if ((result = ResetVpssForZeroEnc()) != 0) {
        printf("ResetVpssForZeroEnc err!\n");
      }
    }
    // The slaves hear of the new standard only after the local steps have succeeded.
    if (result == 0 && IsViType20To48(p.viType)) SendVoStandardToSlaves(std);
  }
  return result;
}
