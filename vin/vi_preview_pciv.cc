// Cascade position 0, a display in video-cascade mode 2: a remote channel's window is
// fed by a PCIV preview channel that carries the further chip's picture here (PCIV
// channel chan on display 0, chan + 32 on the others). The picture is made as large
// as the window needs; a status change of the channel re-makes it.
#include <cstdio>
#include <mutex>

#include "core/cascade_chan_map.h"
#include "core/cascade_pciv_preview.h"
#include "core/dsp_chan_counts.h"
#include "core/dsp_init_para.h"
#include "platform/mpi_pciv.h"
#include "vin/vi_calls.h"
#include "vin/vi_param.h"
#include "vin/vi_preview.h"
#include "vin/vi_preview_paths.h"
#include "vout/disp_chan.h"

namespace {

constexpr uint32_t kPipW = 1280, kPipH = 720;
// Keeps the PCIV channels of display 0 (0 to 31) apart from those of the other displays: input
// channel 1 uses 1 on display 0 and 33 on display 2.
constexpr uint32_t kOtherDispPcivBase = 32;
constexpr uint32_t kSizeClass1080 = 3;

bool In(uint32_t v, uint32_t lo, uint32_t hi) { return v >= lo && v <= hi; }

// The variants whose 1080 inputs display 0 shows scaled down, and the output modes
// that scale.
bool ScalesClass3(uint32_t vt) { return In(vt, 25, 30) || In(vt, 34, 36) || In(vt, 40, 45); }
// Output modes 109 to 115 scale on every variant, 105 only on the variants listed here, a narrower
// set than in ScalesClass3: viType 26 in mode 105 does not scale, viType 28 does.
bool ScalingVga(uint32_t vt, uint32_t vga) {
  return In(vga, 109, 115) || (vga == 105 && (In(vt, 28, 30) || In(vt, 34, 36) || In(vt, 43, 45)));
}

// A display outside the table yields 0, which matches none of the scaling modes.
uint32_t VgaOf(uint32_t disp) { return disp < 8 ? g_pDspInitPara->vgaMode[disp] : 0; }

// useVpss 1 puts a VPSS group between the PCIV channel and the window, 0 binds the two directly.
struct PcivSize {
  uint32_t w, h, useVpss;
};

// The window's region reaches past the right and the bottom edge of display 2.
bool OverflowsDisplay(uint32_t disp, const VO_CHN_ATTR_S& a) {
  if (disp != 2 || CascadeModeOf(disp) != 2) return false;
  // The sum is widened to 64 bits so that a large position plus size cannot wrap and look as if it
  // fitted.
  const uint64_t right = uint64_t{static_cast<uint32_t>(a.stRect.s32X)} + a.stRect.u32Width;
  const uint64_t bottom = uint64_t{static_cast<uint32_t>(a.stRect.s32Y)} + a.stRect.u32Height;
  const PrevScreen scr = PreviewScreenOf(disp);
  // Both edges must be passed. On a 720 x 576 screen a 200 x 100 window at (600, 500) ends at
  // (800, 600) and counts, the same window at (600, 0) does not.
  return right > scr.width && bottom > scr.height;
}

PcivSize PreviewSizeFor(const ViParam& p, uint32_t disp, uint32_t voChn, bool pip, const VO_CHN_ATTR_S& a) {
  const uint32_t vt = g_pDspInitPara->viType, vga = VgaOf(disp);
  const uint32_t W = a.stRect.u32Width, H = a.stRect.u32Height;
  // Rounded down to a width multiple of 16 and an even height: a 1900 x 1001 window gives 1425 x
  // 667, hence 1424 x 666.
  const PcivSize scaled{(W * 3 / 4) & ~15u, (H * 2 / 3) & ~1u, 1};
  const bool overflow = OverflowsDisplay(disp, a);
  // Tested first, so a PIP or overflowing window never reaches the layout rules below.
  if (pip || overflow) {
    if (In(vt, 20, 48)) return {kPipW, kPipH, overflow ? 0u : 1u};
    return {p.width & ~15u, p.height & ~1u, 1};
  }
  const uint32_t wins = DispWindowCount(disp);
  if (disp == 0 && wins == 1) {
    if (p.sizeClass != kSizeClass1080) return {p.width, p.height, 1};
    // A 1080 input that does not scale falls through to the window's own size at the end, since
    // the next test needs more than one window.
    if (ScalesClass3(vt) && ScalingVga(vt, vga)) return scaled;
  }
  // With four windows each one is scaled, with six or eight only VO channel 0: 1280 x 720 becomes
  // 960 x 480. Mode 105 counts here on every viType.
  if (disp == 0 && wins > 1 && (vga == 105 || In(vga, 109, 115)) &&
      (wins == 4 || ((wins == 6 || wins == 8) && voChn == 0)))
    return scaled;
  return {W & ~15u, H & ~1u, 0};
}

// The size a status change re-makes the picture at.
PcivSize ReconfigSizeFor(const ViParam& p, uint32_t disp, bool pip, const VO_CHN_ATTR_S& a) {
  const uint32_t vt = g_pDspInitPara->viType;
  const uint32_t W = a.stRect.u32Width, H = a.stRect.u32Height;
  if (pip) return {kPipW, kPipH, 1};
  if (p.sizeClass != kSizeClass1080) return {p.width & ~7u, p.height & ~1u, 1};
  // Unlike at opening, both sides shrink to 2/3 and the width is a multiple of 8: a 1280 x 720
  // window gives 853, hence 848 x 480.
  if (ScalesClass3(vt) && ScalingVga(vt, VgaOf(disp))) return {(W * 2 / 3) & ~7u, (H * 2 / 3) & ~1u, 1};
  return {W & ~7u, H & ~1u, 0};
}

// Creates the PCIV preview channel and binds it to the window; a failed bind takes
// the channel down again on both chips. Caller holds ViPreviewLock.
int32_t MakePcivPreview(uint32_t chan, uint32_t disp, uint32_t voChn, uint32_t pcivChn, const PcivSize& sz,
                        uint32_t bFromHost) {
  if (int32_t r = CreatePcivPreview(pcivChn, chan, sz.w, sz.h, bFromHost); r != 0) return r;
  const int32_t r = SetPcivPreview(chan, disp, voChn, pcivChn, sz.useVpss, viParam[chan].bLargeWin[disp], bFromHost);
  // The caller gets the bind's error, and with the channel gone the same window can be opened
  // again.
  if (r != 0) DestroyPcivPreview(pcivChn, chan, bFromHost);
  return r;
}

}  // namespace

int32_t GetPcivPreviewSize(uint32_t chan, uint32_t disp, uint32_t voChn, uint32_t bPip, uint32_t* pWidth,
                           uint32_t* pHeight, uint32_t* pUseVpss) {
  if (chan >= kViParamCnt || disp >= kPrevDispCnt || voChn >= kPrevVoChnCnt) {
    printf("[GetPcivPreviewSize] chan %u, display %u or VO channel %u out of range\n", chan, disp, voChn);
    return -1;
  }
  VO_CHN_ATTR_S a{};
  // The size follows the window as the VO channel has it now, so its rectangle must be set before
  // the preview is opened.
  if (ReadVoChnAttr(PreviewScreenOf(disp).voDev, voChn, &a) != 0) return -1;
  const PcivSize sz = PreviewSizeFor(viParam[chan], disp, voChn, bPip != 0, a);
  *pWidth = sz.w;
  *pHeight = sz.h;
  *pUseVpss = sz.useVpss;
  return 0;
}

int32_t OpenPcivWindow(uint32_t chan, uint32_t disp, uint32_t voChn, bool bPip, uint32_t bFromHost) {
  PcivSize sz{};
  if (GetPcivPreviewSize(chan, disp, voChn, bPip ? 1 : 0, &sz.w, &sz.h, &sz.useVpss) != 0) return -1;
  const uint32_t pcivChn = disp == 0 ? chan : chan + kOtherDispPcivBase;
  std::lock_guard<OsalMutex> g(ViPreviewLock);
  if (int32_t r = MakePcivPreview(chan, disp, voChn, pcivChn, sz, bFromHost); r != 0) return r;
  // Recorded only once the bind stands, with the PCIV channel as the feed, so that a new layout
  // can unbind it.
  NoteDispSource(PreviewScreenOf(disp).voDev, voChn, kDispSrcLive, chan, pcivChn);
  viParam[chan].pcivChn[disp] = pcivChn;
  return 0;
}

int32_t ClosePcivWindow(uint32_t chan, uint32_t disp, uint32_t bFromHost) {
  const ViParam& p = viParam[chan];
  {
    // The scope ends the lock before the VO channel is disabled; the unbind comes first because
    // DisableShownWindow expects the bind to be gone.
    std::lock_guard<OsalMutex> g(ViPreviewLock);
    StopPcivPreview(chan, p.voDev[disp], p.voChn[disp], p.pcivChn[disp], bFromHost);
    DestroyPcivPreview(p.pcivChn[disp], chan, bFromHost);
  }
  return DisableShownWindow(chan, disp);
}

int32_t ReconfigPcivPreview(uint32_t chan) {
  if (chan >= kViParamCnt) return 0;
  const ViParam& p = viParam[chan];
  for (uint32_t d = 0; d < g_DspChanCnt.dispChanCnt && d < kPrevDispCnt; ++d) {
    if (PreviewPathOf(chan, d) != PrevPath::kPciv || !p.bShowOnDisp[d] || p.voDev[d] > 1) continue;
    VO_CHN_ATTR_S a{};
    if (HI_S32 r = HI_MPI_VO_GetChnAttr(static_cast<HI_S32>(p.voDev[d]), static_cast<HI_S32>(p.voChn[d]), &a);
        r != HI_SUCCESS) {
      printf("HI_MPI_VO_GetChnAttr failed,err=%d!\n", r);
      return r;
    }
    const bool pip = a.u32Priority == 1;
    if (!pip && DispWindowCount(d) != 1) return 0;
    PCIV_ATTR_S pa{};
    if (HI_S32 r = HI_MPI_PCIV_GetAttr(static_cast<PCIV_CHN>(p.pcivChn[d]), &pa); r != HI_SUCCESS) {
      printf("HI_MPI_PCIV_GetAttr pcivChn = %d, error = %d\n", p.pcivChn[d], r);
      return r;
    }
    // A picture that already has the input's size is not torn down, which spares the window an
    // interruption.
    if (pa.u32Width == p.width && pa.u32Height == p.height) continue;
    const PcivSize sz = ReconfigSizeFor(p, d, pip, a);
    printf("reconfig pciv preview chan=%d  bPcivUseVpss=%d pcivWidth=%d pcivHeight=%d\n", chan, sz.useVpss, sz.w,
           sz.h);
    std::lock_guard<OsalMutex> g(ViPreviewLock);
    // The old channel has to go first, because the new one takes the same PCIV number. Window and
    // number stay the same, so the display record written at opening still holds.
    StopPcivPreview(chan, p.voDev[d], p.voChn[d], p.pcivChn[d], 1);
    DestroyPcivPreview(p.pcivChn[d], chan, 1);
    if (int32_t r = MakePcivPreview(chan, d, p.voChn[d], p.pcivChn[d], sz, 1); r != 0) return r;
  }
  return 0;
}
