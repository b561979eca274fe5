// Command 109: the preview layout of a display; and the display commands this chip
// accepts and ignores.
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/cascade_chan_map.h"
#include "core/dsp_init_para.h"
#include "core/host_cmd.h"
#include "core/vi_type.h"
#include "vout/disp_region.h"
#include "vout/vo_chn.h"
#include "vout/vo_layer.h"
#include "vout/vout_cmds.h"

namespace {

constexpr uint32_t kMinWinSide = 32;

// Rounds down to a multiple of `align`, which must be a power of two: 500 with align 4 gives 333,
// then 332.
uint32_t TwoThirds(uint32_t v, uint32_t align) { return (2 * v / 3) & ~(align - 1); }

// Variant 39 shows the 1080-line modes from a 1280-pixel-wide image: the windows
// follow it, and the 9- and 6-window grids get their fixed columns.
void RescaleFor1280(DispRegionReq* req, uint32_t count) {
  for (uint32_t k = 0; k < count; ++k) {
    DispRegionReq& w = req[k];
    if (w.bPip == 1) continue;
    w.x = TwoThirds(w.x, 2);
    w.y = TwoThirds(w.y, 2);
    w.width = TwoThirds(w.width, 2);
    w.height = TwoThirds(w.height, 4);
  }
  if (count == 9) {
    // Two thirds of a 640-pixel column is 426, and three of those cover only 1278. The fixed
    // columns fill the line: 416 + 416 + 448 = 1280.
    for (uint32_t k = 0; k < 9; ++k) {
      req[k].x = 416 * (k % 3);
      req[k].width = k % 3 == 2 ? 448 : 416;
    }
  } else if (count == 6) {
    // The wide window spans the first two columns, 2 * 416 = 832, so its right edge meets the
    // 448-wide third column.
    constexpr uint32_t kX[6] = {0, 832, 832, 0, 416, 832}, kW[6] = {832, 448, 448, 416, 416, 448};
    for (uint32_t k = 0; k < 6; ++k) {
      req[k].x = kX[k];
      req[k].width = kW[k];
    }
  }
}

}  // namespace

// Checks and copies the request, adapts it to the variant, applies it under the display's lock and
// writes the replies over the request in `pBody`. The body must hold kDispRegionMax requests
// whatever the count, because the whole array is copied.
int32_t HostAllocDispRegion(uint32_t disp, uint32_t* pParam, uint8_t* pBody) {
  const DspInitPara& p = *g_pDspInitPara;
  const uint32_t count = *pParam;
  if (count > kDispRegionMax) {
    printf("HostAllocDispRegion: disp %u window count %u above %u\n", disp, count, kDispRegionMax);
    return HOST_CMD_BAD_PARAM;
  }
  if (disp >= kDispRecCnt) return HOST_CMD_BAD_PARAM;
  layoutWinCnt[disp] = count;
  DispRegionReq req[kDispRegionMax];
  std::memcpy(req, pBody, sizeof(req));
  DispRegionReply reply[kDispRegionMax]{};
  if (p.viType == 39 && disp == 0 && p.vgaMode[0] >= 109 && p.vgaMode[0] <= 115 && count != 0)
    RescaleFor1280(req, count);
  const uint32_t voDev = g_DispChanParam[disp].voDev;
  // The command is answered as successful with filled replies, but no window changes and winCnt
  // keeps the count of the layout applied before.
  if (IsViType20To48(p.viType) && p.bDvs == 1 && IsHdDev(voDev)) {
    for (uint32_t k = 0; k < count; ++k) reply[k] = {k, disp, 0};
    std::memcpy(pBody, reply, count * sizeof(DispRegionReply));
    printf("HostAllocDispRegion: disp %u is not served with bDvs\n", disp);
    return HOST_CMD_OK;
  }
  ResetVoVideoLayer(disp);
  uint32_t pipLayout = 0;
  // One PIP window marks the whole layout, so the flag must be complete before the first region is
  // set.
  for (uint32_t k = 0; k < count; ++k) pipLayout |= req[k].bPip == 1;
  const uint32_t casMode = disp < kVideoCascadeDisplays ? g_VideoCascadeInfo[disp].mode : 0;
  {
    std::lock_guard<OsalMutex> g(g_DispMutex[disp]);
    bool stopped = false;
    for (uint32_t k = 0; k < count; ++k) {
      reply[k] = {k, disp, 0};
      // A window with a side of 31 or less gets a reply but is not started. If no window is large
      // enough, the running channels are not stopped either.
      if (req[k].width < kMinWinSide || req[k].height < kMinWinSide) continue;
      SetDispRegion(voDev, k, req, pipLayout);
      // All channels are stopped once, before the first usable window starts. Repeating this for
      // each window would stop those just started.
      if (!stopped) {
        for (uint32_t c = 0; c < kDispVoChnCnt; ++c) stopVoChn(voDev, c);
        stopped = true;
      }
      const bool pip = req[k].bPip == 1;
      // Cascade mode matters only on chips other than 0: mode 1 leaves PIP windows out, and mode 2
      // starts none.
      if (p.dspIdx != 0 && casMode == 1) {
        if (!pip) startVoChn(voDev, k);
      } else if (p.dspIdx != 0 && casMode == 2) {
        // this chip leaves the display's windows alone
      } else if (pip) {
        startPipChn(voDev, k);
      } else {
        startVoChn(voDev, k);
      }
    }
  }
  std::memcpy(pBody, reply, count * sizeof(DispRegionReply));
  // This is the requested count, including windows skipped as too small.
  g_DispChanParam[disp].winCnt = count;
  return HOST_CMD_OK;
}

int32_t HostDispNop110(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostDispNop111(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostDispNop112(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostDispNop113(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostDispNop176(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
int32_t HostDispNop203(uint32_t, uint32_t*, uint8_t*) { return HOST_CMD_OK; }
