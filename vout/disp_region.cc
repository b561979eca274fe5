// Window rectangles of the preview layouts and the rectangle functions of the
// preview OSD.
#include "vout/disp_region.h"

#include <algorithm>

#include "core/cascade_chan_map.h"
#include "core/dsp_init_para.h"
#include "vout/menu_area.h"

DispRegionEntry DispRegion[kDispRecCnt][kDispVoChnCnt];
uint32_t layoutWinCnt[kDispRecCnt];
MenuParam g_MenuParam[kDispRecCnt];
MenuAreaFlags g_MenuAreaFlags[kDispRecCnt];

namespace {
constexpr int32_t kSdXShift = 8;
}

void ResetDispRegions() {
  for (auto& d : DispRegion)
    for (auto& e : d) e = DispRegionEntry{};
  for (auto& c : layoutWinCnt) c = 0;
  for (auto& m : g_MenuParam) m = MenuParam{};
  for (auto& f : g_MenuAreaFlags) f = MenuAreaFlags{};
}

// Only fills the stored attributes of window k; no VO function is called here. It returns 0 on
// every path, also when k is 36 or more or the display lookup fails and nothing is stored.
int32_t SetDispRegion(uint32_t voDev, uint32_t k, const DispRegionReq* req, uint32_t bPipLayout) {
  uint32_t d = 0;
  if (k >= kDispRegionMax || !FindDispOfVoDev(voDev, "SetDispRegion", &d)) return 0;
  const DispRegionReq& w = req[k];
  DispRegionEntry& e = DispRegion[d][k];
  e.winNo = k;
  VO_CHN_ATTR_S& a = e.stChnAttr;
  a.u32Priority = w.bPip == 1 ? 1 : 0;
  a.stRect = {static_cast<HI_S32>(w.x), static_cast<HI_S32>(w.y), w.width, w.height};
  if (d <= 1) {
    a.bDeflicker = HI_FALSE;
  } else {
    // layoutWinCnt must hold the new count before this runs: four windows give HI_TRUE, one gives
    // HI_FALSE.
    a.bDeflicker = layoutWinCnt[d] > 1 ? HI_TRUE : HI_FALSE;
    a.stRect.s32X += kSdXShift;
  }
  // Comes last because it replaces the whole rectangle, the shift included.
  if (g_pDspInitPara->dspIdx != 0 && d < kVideoCascadeDisplays && g_VideoCascadeInfo[d].mode == 1 && bPipLayout)
    a.stRect = {0, 0, 1920, 1080};
  return 0;
}

int32_t RectIntersect(const DispRect& a, const DispRect& b) {
  // 64-bit sums: a rectangle near the end of the range must not wrap.
  const int64_t right = std::min<int64_t>(int64_t{a.x} + a.w, int64_t{b.x} + b.w);
  const int64_t bottom = std::min<int64_t>(int64_t{a.y} + a.h, int64_t{b.y} + b.h);
  // Touching edges count: {0,0,10,10} and {10,0,5,5} give right 10 and left 10, so the result is
  // 1.
  return right >= std::max(a.x, b.x) && bottom >= std::max(a.y, b.y) ? 1 : 0;
}

int32_t GetMenuAreaCover(const DispRect& r, uint32_t disp, DispRect out[3]) {
  if (disp >= kDispRecCnt) return 0;
  const MenuParam& m = g_MenuParam[disp];
  int32_t n = 0;
  for (uint32_t k = 0; k < 3; ++k) {
    if (m.enable[k] == 0) continue;
    if (g_MenuAreaFlags[disp].value[k] == 1) {
      // A flagged area is reported as an empty rectangle at r's corner, so it counts in n without
      // an overlap test.
      out[n++] = {r.x, r.y, 0, 0};
      continue;
    }
    const int64_t ax = m.x[k], ay = m.y[k];
    const int64_t left = std::max<int64_t>(r.x, ax), top = std::max<int64_t>(r.y, ay);
    const int64_t right = std::min<int64_t>(int64_t{r.x} + r.w, ax + m.w[k]);
    const int64_t bottom = std::min<int64_t>(int64_t{r.y} + r.h, ay + m.h[k]);
    // Unlike in RectIntersect, a shared edge alone gives no part. For r {0,0,100,100} and an area
    // {50,50,100,100} the part is {50,50,50,50}.
    if (left < right && top < bottom)
      out[n++] = {static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right - left),
                  static_cast<int32_t>(bottom - top)};
  }
  return n;
}
