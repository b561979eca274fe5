// InitVo: the display start of the machine variant.
#include <cstdio>
#include <mutex>

#include "core/cascade_chan_map.h"
#include "core/dsp_init_para.h"
#include "core/start_trace.h"
#include "core/vi_type.h"
#include "platform/dev.h"
#include "vout/disp_chan.h"
#include "vout/disp_region.h"
#include "vout/hdmi_out.h"
#include "vout/menu_layer.h"
#include "vout/vo_chn.h"
#include "vout/vo_dev.h"
#include "vout/vo_layer.h"
#include "vout/vout_start.h"

uint32_t bHaveCvbsVo = 1;
OsalMutex VoFrameMutex;

namespace {

constexpr const char* kSii9024Path = "/dev/sii9024dev";
constexpr uint32_t kSii9024Word1 = 1;
constexpr uint32_t kSii9024Word2 = 114;
constexpr int kOpenReadWrite = 2;

// Reads the attributes InitVoDev has filled in, so it must come after it. When InitVoDev refused
// the mode, the entry still holds its earlier values and those are copied.
void StoreDispSize(uint32_t disp) {
  const VoDevCfg& cfg = g_VoDevCfg[g_DispChanParam[disp].voDev];
  g_DispChanParam[disp].u32ScreenWidth = cfg.stLayerAttr.stDispRect.u32Width;
  g_DispChanParam[disp].u32ScreenHeight = cfg.stLayerAttr.stDispRect.u32Height;
}

// Device, menu layer and its size and picture settings of one display.
void StartDisp(uint32_t disp, bool withCursor) {
  // The HDMI event of a display started here waits until its start is done.
  std::lock_guard<OsalMutex> g(g_DispMutex[disp]);
  const DispChanParam& rec = g_DispChanParam[disp];
  // The device comes before its menu and cursor layers, and the size and colour steps after them
  // rely on its configuration and device number.
  InitVoDev(rec.voDev);
  InitFb(rec.menuLayer);
  if (withCursor) InitFb(rec.cursorLayer);
  StoreDispSize(disp);
  ApplyDefaultDispCsc(disp);
}

// Display 1 is not started for these variants. Layer 3 is opened once at the end instead of a
// cursor layer for each display, which is why StartDisp gets false.
void StartSingleCursorVariant(const DspInitPara& p) {
  const bool d0 = !((p.viType == 22 || p.viType == 31) && p.bDvs == 1);
  if (d0) StartDisp(0, false);
  StartDisp(2, false);
  InitFb(3);
}

void StartOtherVariant(const DspInitPara& p) {
  // The configured count is limited to the number of display records, so the loop cannot run past
  // them.
  const uint32_t cnt = p.dispChanCnt < kDispRecCnt ? p.dispChanCnt : kDispRecCnt;
  for (uint32_t d = 0; d < cnt; ++d) {
    if (p.dspIdx != 0) continue;
    // With dispMode above 3 display 1 is not started on its own: a count of 3 then starts displays
    // 0 and 2.
    if (d == 1 && p.dispMode > 3) continue;
    // With bDvs at 1 these variants leave out the HD devices and start just the others.
    if (IsViType20To48(p.viType) && p.bDvs == 1 && IsHdDev(g_DispChanParam[d].voDev)) continue;
    StartDisp(d, true);
  }
}

void OpenHdmiTransmitter() {
  DispChanParam& rec = g_DispChanParam[1];
  rec.hdmiTxFd = DevOpen(kSii9024Path, kOpenReadWrite);
  if (rec.hdmiTxFd < 0) printf("--func %s line %d fopen %s error\n", "InitVo", __LINE__, kSii9024Path);
  rec.hdmiTxWord1 = kSii9024Word1;
  rec.hdmiTxWord2 = kSii9024Word2;
  SII9024_Init(rec.hdmiTxFd, rec.hdmiTxWord1, rec.hdmiTxWord2, g_pDspInitPara->vgaMode[1]);
}

}  // namespace

// The order is binding: the records are reset, then the device and layer numbers are assigned, and
// only then are displays started, since StartDisp finds its device through the record. The PIP
// layer and the menus follow once the displays are up.
int32_t InitVo() {
  StartTraceNote(__func__);
  DspInitPara& p = *g_pDspInitPara;
  printf("Func: %s, viType:%d,dispMode:%d  start\n", "InitVo", p.viType, p.dispMode);
  ResetDispRecords();
  ResetDispRegions();
  ResetMenuLayers();
  // A further chip outside a cascade has no output of its own. It returns success with the records
  // reset but no device assigned.
  if (p.dspIdx != 0 && !bUseVideoCascade) {
    printf("Func: %s, dspIdx:%d, bUseVideoCascade:%d not need vo\n", "InitVo", p.dspIdx, bUseVideoCascade);
    return 0;
  }
  const DispAssign* a = DispAssignOf(p.viType);
  for (uint32_t d = 0; d < 3; ++d) {
    g_DispChanParam[d].voDev = a[d].voDev;
    g_DispChanParam[d].menuLayer = a[d].menuLayer;
    g_DispChanParam[d].cursorLayer = a[d].cursorLayer;
  }
  const bool singleCursor = IsSingleCursorViType(p.viType);
  if (singleCursor) {
    // This size is in place before StartSingleCursorVariant opens layer 3.
    s_astShowPara[3].u32Width = 32;
    s_astShowPara[3].u32Height = 32;
    StartSingleCursorVariant(p);
  } else {
    StartOtherVariant(p);
  }
  // The called routine also checks dspIdx, so the first chip of a cascade passes through it
  // without effect.
  if (IsCascadeViType(p.viType) && bUseVideoCascade) InitVideoCascadeVoDev();
  // The same condition makes StartOtherVariant leave out the HD devices, and the PIP layer is then
  // not started either.
  const bool dvsHd = IsViType20To48(p.viType) && p.bDvs == 1;
  if (!dvsHd && p.dspIdx == 0) {
    // A menu display number outside the records falls back to display 0, while the line below
    // prints the number as configured.
    const uint32_t md = p.menuDispChan < kDispRecCnt ? p.menuDispChan : 0;
    printf("StartPipLayer menuDispChan %d\n", p.menuDispChan);
    StartPipLayer(g_DispChanParam[md].voDev);
  }
  const uint32_t cnt = p.dispChanCnt < kDispRecCnt ? p.dispChanCnt : kDispRecCnt;
  for (uint32_t d = 0; d < cnt; ++d) {
    // Follows the rule of StartOtherVariant, so display 1 gets no menu set-up when dispMode is
    // above 3.
    if (d == 1 && p.dispMode > 3) continue;
    configMenu(d);
  }
  if (p.dspIdx == 0 && (p.viType == 44 || p.viType == 45)) OpenHdmiTransmitter();
  printf("Func: %s, start OK\n", "InitVo");
  return 0;
}
