// Host commands of the menu layers: 114 (menu areas), 115 (refresh a rectangle),
// 162 (mouse cursor) and 220 (menu-area flags).
#include <cstdio>
#include <cstring>

#include "core/dsp_init_para.h"
#include "core/host_cmd.h"
#include "core/task_status.h"
#include "core/vi_type.h"
#include "platform/dev.h"
#include "vin/vi_calls.h"
#include "vout/menu_area.h"
#include "vout/menu_cmds.h"
#include "vout/menu_layer.h"
#include "vout/vout_cmds.h"

// HostSetMouseCursor writes the display, show and force fields; SetCursorPos reads them and keeps
// here the origin it last set.
CursorState g_CursorState;

namespace {

constexpr uint32_t kAlphaModeHidden = 7;
constexpr int kOpenReadWrite = 2;

struct AlphaRow {
  uint32_t mode;
  uint8_t alpha0, global;
  bool setChannel;
};
// Only mode 0 clears the alpha channel switch; the other rows leave bAlphaChannel as the driver
// reported it.
constexpr AlphaRow kAlphaModes[] = {{0, 128, 0, true}, {1, 192, 192, false}, {2, 64, 64, false}, {7, 255, 255, false}};

// x + w <= limit without wrapping.
bool FitsIn(uint32_t x, uint32_t w, uint32_t limit) { return uint64_t{x} + w <= limit; }

void PrintAreaErr(const char* what, const HifbLayerInfo& l, uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
  printf("%s\n", what);
  printf("xres=%d yres=%d\n", l.var.xres, l.var.yres);
  printf("x %d y %d w %d h %d\n", x, y, w, h);
}

// One job that copies `r` from the layer's GUI surface to the same place of the layer.
int32_t CopyArea(uint32_t layer, const TDE2_RECT_S& r) {
  const TDE_HANDLE h = HI_TDE2_BeginJob();
  if (h == HI_ERR_TDE_INVALID_HANDLE || h < 0) {
    printf("setMenuParam3 start job failed!\n");
    return 0;
  }
  HI_S32 e = HI_SUCCESS;
  // Layer 2 goes through the deflicker filter. The other layers use QuickResize with the same
  // rectangle on both sides, which keeps the size.
  if (layer == 2) {
    if ((e = HI_TDE2_EnableRegionDeflicker(HI_TRUE)) != HI_SUCCESS) {
      printf("Line:%d,HI_TDE2_EnableRegionDeflicker failed,ret=0x%x!\n", __LINE__, e);
    } else if ((e = HI_TDE2_QuickDeflicker(h, &g_GuiSurface[layer], &r, &g_LayerSurface[layer], &r)) != HI_SUCCESS) {
      printf("Line:%d,HI_TDE2_QuickDeflicker failed,ret=0x%x!\n", __LINE__, e);
    }
  } else if ((e = HI_TDE2_QuickResize(h, &g_GuiSurface[layer], &r, &g_LayerSurface[layer], &r)) != HI_SUCCESS) {
    printf("Line:%d,HI_TDE2_QuickResize failed,ret=0x%x!\n", __LINE__, e);
  }
  if (e == HI_SUCCESS && (e = HI_TDE2_EndJob(h, HI_FALSE, HI_TRUE, kTdeWaitMs)) != HI_SUCCESS)
    printf("Line:%d,HI_TDE2_EndJob failed,ret=0x%x!\n", __LINE__, e);
  // Covers a failed operation and a failed EndJob alike, so the begun job is not left behind.
  if (e != HI_SUCCESS) HI_TDE2_CancelJob(h);
  return e;
}

// Reads the driver's alpha settings, changes the fields of the matching row and writes them back.
// A mode with no row, such as 8, writes back what was read. Each failure closes the layer.
int32_t ApplyAlpha(uint32_t layer, uint32_t mode) {
  HifbLayerInfo& l = g_HifbLayerInfo[layer];
  HIFB_ALPHA_S a{};
  if (DevIoctl(l.fd, FBIOGET_ALPHA_HIFB, &a) < 0) {
    printf("Get alpha failed!\n");
    CloseLayer(layer);
    return -1;
  }
  for (const AlphaRow& row : kAlphaModes) {
    if (row.mode != mode) continue;
    a.bAlphaEnable = 1;
    a.u8Alpha0 = row.alpha0;
    a.u8Alpha1 = 0;
    a.u8GlobalAlpha = row.global;
    if (row.setChannel) a.bAlphaChannel = 0;
  }
  if (DevIoctl(l.fd, FBIOPUT_ALPHA_HIFB, &a) < 0) {
    printf("Set alpha failed!\n");
    CloseLayer(layer);
    return -1;
  }
  l.alpha = a;
  const int32_t r = PanLayer(layer, 0);
  if (r < 0) {
    printf("3 FBIOPAN_DISPLAY failed!\n");
    CloseLayer(layer);
  }
  return r;
}

}  // namespace

// Compares the request p with the stored areas s, one area at a time: clears what moved or
// vanished, copies what is shown from the GUI surface, then applies one alpha mode to the whole
// layer. s is updated along the way, as the next call must know which pixels to clear.
int32_t setMenuParam3(uint32_t disp, uint32_t layer, const MenuParam* p) {
  if (disp >= kDispRecCnt || !LayerReady(layer, "setMenuParam3")) return -1;
  if (!GuiSurfaceReady(layer, "setMenuParam3")) return -1;
  MenuParam& s = g_MenuParam[disp];
  HifbLayerInfo& l = g_HifbLayerInfo[layer];
  const uint32_t xres = l.var.xres, yres = l.var.yres;
  // 8 matches no row of kAlphaModes, so the alpha stays as it is unless an area sets a mode.
  uint32_t alphaMode = kAlphaModeHidden + 1;  // none taken
  for (uint32_t k = 0; k < 3; ++k) {
    const bool inLayer = FitsIn(p->x[k], p->w[k], xres) && FitsIn(p->y[k], p->h[k], yres);
    if (p->enable[k] != 0) {
      if (!inLayer) {
        PrintAreaErr("err param 2", l, p->x[k], p->y[k], p->w[k], p->h[k]);
        return -1;
      }
      const bool changed = p->x[k] != s.x[k] || p->y[k] != s.y[k] || p->w[k] != s.w[k] || p->h[k] != s.h[k];
      // The old place must be cleared before s is overwritten, as only s knows where it was. A
      // stored size of 0 by 0 leaves nothing to clear.
      if (changed && (s.w[k] != 0 || s.h[k] != 0)) {
        const TDE2_RECT_S old{static_cast<HI_S32>(s.x[k]), static_cast<HI_S32>(s.y[k]), s.w[k], s.h[k]};
        if (int32_t r = FillLayerRect(layer, old, kTransparentFill, "start job failed!", HI_ERR_TDE_INVALID_HANDLE))
          return r;
      }
      s.x[k] = p->x[k], s.y[k] = p->y[k], s.w[k] = p->w[k], s.h[k] = p->h[k];
      const TDE2_RECT_S r{static_cast<HI_S32>(s.x[k]), static_cast<HI_S32>(s.y[k]), s.w[k], s.h[k]};
      if (r.u32Width != 0 && r.u32Height != 0) {
        if (int32_t e = CopyArea(layer, r)) return e;
      }
      s.enable[k] = p->enable[k];
      // The last shown area decides: with area 0 hidden and area 1 shown in mode 1, the 7 set for
      // area 0 is replaced by 1.
      alphaMode = p->alphaMode[k];
    } else if (s.enable[k] == 1) {
      if (!inLayer) {
        s.x[k] = s.y[k] = s.w[k] = s.h[k] = s.enable[k] = 0;
        PrintAreaErr("err param 1", l, p->x[k], p->y[k], p->w[k], p->h[k]);
        return -1;
      }
      // The margins take what the anti-flicker filter spread around the area.
      uint32_t y = s.y[k], h = s.h[k];
      // With yres 576, y 100 and h 200 become 98 and 204. For y 400 and h 176 the sum 398 + 180
      // passes 576, so h is cut to 178.
      if (y > 2) y -= 2;
      if (yres > 4 && h < yres - 4) h += 4;
      if (uint64_t{y} + h > yres) h = yres - y;
      const TDE2_RECT_S r{static_cast<HI_S32>(s.x[k]), static_cast<HI_S32>(y), s.w[k], h};
      if (r.u32Width != 0 && r.u32Height != 0) {
        if (int32_t e = FillLayerRect(layer, r, kTransparentFill, "start job failed!", HI_ERR_TDE_INVALID_HANDLE))
          return e;
      }
      s.x[k] = s.y[k] = s.w[k] = s.h[k] = s.enable[k] = 0;
      // Only area 0 selects the hidden mode; switching off area 1 or 2 leaves the mode chosen so
      // far.
      if (k == 0) alphaMode = kAlphaModeHidden;
    } else {
      s.x[k] = s.y[k] = s.w[k] = s.h[k] = 0;
      if (k == 0) alphaMode = kAlphaModeHidden;
    }
  }
  // ApplyAlpha needs an open descriptor, so a closed layer is opened here.
  if (l.fd < 0) {
    l.fd = DevOpen(s_astShowPara[layer].aszHifbDevName, kOpenReadWrite);
    if (l.fd < 0) {
      printf("open s_astShowPara[layer].aszHifbDevName failed\n");
      return -1;
    }
  }
  RefreshPrevImg(1, 0);
  return ApplyAlpha(layer, alphaMode);
}

int32_t HostSetMenuParam(uint32_t disp, uint32_t*, uint8_t* pBody) {
  const DspInitPara& p = *g_pDspInitPara;
  if (disp >= p.dispChanCnt || disp >= kDispRecCnt) {
    printf("chan > dispChanCnt error\n");
    return HOST_CMD_BAD_PARAM;
  }
  // In this case the command is answered as done, and neither the areas nor the layer change.
  if (IsViType20To48(p.viType) && p.bDvs == 1 && IsHdDev(g_DispChanParam[disp].voDev)) return HOST_CMD_OK;
  MenuParam m{};
  std::memcpy(&m, pBody, sizeof(m));
  return setMenuParam3(disp, g_DispChanParam[disp].menuLayer, &m);
}

int32_t HostRefreshMenuDisp(uint32_t disp, uint32_t*, uint8_t* pBody) {
  if (disp >= kDispRecCnt) return HOST_CMD_BAD_PARAM;
  uint32_t w[5];
  std::memcpy(w, pBody, sizeof(w));
  const uint32_t x = w[1], y = w[2], width = w[3], height = w[4];
  const DispChanParam& rec = g_DispChanParam[disp];
  // The limit is the display's screen size, whereas setMenuParam3 checks against the layer's
  // resolution.
  if (!FitsIn(x, width, rec.u32ScreenWidth) || !FitsIn(y, height, rec.u32ScreenHeight)) {
    printf("Func: %s, position param error x %d, y %d, w %d, h %d, u32ScreenWidth %d, u32ScreenHeight %d\n",
           "HostRefreshMenuDisp", x, y, width, height, rec.u32ScreenWidth, rec.u32ScreenHeight);
    return HOST_CMD_BAD_PARAM;
  }
  const uint32_t layer = rec.menuLayer;
  if (!LayerReady(layer, "HostRefreshMenuDisp") || !GuiSurfaceReady(layer, "HostRefreshMenuDisp"))
    return HOST_CMD_BAD_PARAM;
  if (width == 0 || height == 0) return HOST_CMD_OK;
  const TDE2_RECT_S r{static_cast<HI_S32>(x), static_cast<HI_S32>(y), width, height};
  const TDE_HANDLE h = HI_TDE2_BeginJob();
  if (h == HI_ERR_TDE_INVALID_HANDLE || h < 0) {
    printf("HostRefreshMenuDisp start job failed!\n");
    return -1;
  }
  HI_S32 e = HI_SUCCESS;
  if (IsHdDev(rec.voDev)) {
    e = HI_TDE2_QuickCopy(h, &g_GuiSurface[layer], &r, &g_LayerSurface[layer], &r);
  } else {
    if ((e = HI_TDE2_EnableRegionDeflicker(HI_TRUE)) != HI_SUCCESS) {
      printf("Line:%d,HI_TDE2_EnableRegionDeflicker failed,ret=0x%x!\n", __LINE__, e);
      HI_TDE2_CancelJob(h);
      return e;
    }
    if ((e = HI_TDE2_QuickDeflicker(h, &g_GuiSurface[layer], &r, &g_LayerSurface[layer], &r)) != HI_SUCCESS)
      printf("Line:%d,HI_TDE2_QuickDeflicker failed,ret=0x%x!\n", __LINE__, e);
  }
  if (e != HI_SUCCESS) {
    // The engine's code goes back, so that the host sees the copy failed.
    printf("Line:%d,HI_TDE2_QuickCopy failed,ret=0x%x!\n", __LINE__, e);
    HI_TDE2_CancelJob(h);
    return e;
  }
  if ((e = HI_TDE2_EndJob(h, HI_FALSE, HI_TRUE, kTdeWaitMs)) != HI_SUCCESS) {
    printf("Line:%d,HI_TDE2_EndJob failed,ret=0x%x!\n", __LINE__, e);
    HI_TDE2_CancelJob(h);
    return e;
  }
  if (int32_t pr = PanLayer(layer, 0); pr < 0) {
    printf("6 FBIOPAN_DISPLAY failed! layer=%d dispChan=%d\n", layer, disp);
    CloseLayer(layer);
    return pr;
  }
  RefreshPrevImg(1, 0);
  return HOST_CMD_OK;
}

// Moves, shows or hides the cursor layer from g_CursorState and the shared cursorX and cursorY. No
// error goes back to the caller: a failed driver call prints a line and closes the cursor layer.
void SetCursorPos() {
  const CursorState& cs = g_CursorState;
  if (cs.disp >= kDispRecCnt) return;
  const DispChanParam& rec = g_DispChanParam[cs.disp];
  const uint32_t layer = rec.cursorLayer;
  if (layer >= kHifbLayerCnt) return;
  HifbLayerInfo& cl = g_HifbLayerInfo[layer];
  const HifbLayerInfo& ml = g_HifbLayerInfo[rec.menuLayer < kHifbLayerCnt ? rec.menuLayer : 0];
  const uint32_t x = g_pDspInitPara->cursorX, y = g_pDspInitPara->cursorY;
  // At least 8 pixels each way keep the unsigned xres - 8 and yres - 8 below from wrapping.
  const bool menuOpen = ml.var.xres >= 8 && ml.var.yres >= 8;
  const bool cursorOpen = cl.fd > 0 && cl.var.xres != 0;
  if (!menuOpen || !cursorOpen) {
    printf("SetCursorPos: layer %u or %u is not open, the cursor stays hidden\n", rec.menuLayer, layer);
    return;
  }
  // The last position shown is 8 before the edge: 1912 for an xres of 1920. At 1913 the cursor is
  // hidden just as with bShow 0.
  if (g_CursorState.bShow && x <= ml.var.xres - 8 && y <= ml.var.yres - 8) {
    if (!cl.bShown) {
      if (PanLayer(layer, 0) < 0) {
        printf("1 FBIOPAN_DISPLAY failed!\n");
        CloseLayer(layer);
        return;
      }
      cl.bShown = 1;
    }
    // Off the HD devices the position gets the same 8 pixel shift as the SD windows, and an even
    // line: 100, 51 becomes 108, 50.
    HIFB_POINT_S o = IsHdDev(rec.voDev) ? HIFB_POINT_S{static_cast<int32_t>(x), static_cast<int32_t>(y)}
                                         : HIFB_POINT_S{static_cast<int32_t>(x + 8), static_cast<int32_t>(y & ~1u)};
    if (o.s32XPos != g_CursorState.origin.s32XPos || o.s32YPos != g_CursorState.origin.s32YPos ||
        g_CursorState.bForce) {
      if (DevIoctl(cl.fd, FBIOPUT_SCREEN_ORIGIN_HIFB, &o) < 0) {
        printf("layer=%d,set screen original show position failed!\n", layer);
        CloseLayer(layer);
      } else {
        // Stored after success only, so a failed move does not count as done.
        g_CursorState.origin = o;
        g_CursorState.bForce = 0;
      }
    }
  } else if (cl.bShown) {
    // Panning down by the full yres moves the cursor image out of view.
    if (PanLayer(layer, cl.var.yres) < 0) {
      printf("2 FBIOPAN_DISPLAY failed!\n");
      CloseLayer(layer);
      return;
    }
    cl.bShown = 0;
  }
}

int32_t HostSetMouseCursor(uint32_t disp, uint32_t* pParam, uint8_t*) {
  DspInitPara& p = *g_pDspInitPara;
  if (disp >= kDispRecCnt) return HOST_CMD_BAD_PARAM;
  g_CursorState.disp = disp;
  // The stored origin may come from another display's layer, so the next SetCursorPos must set it
  // even if the position is unchanged.
  g_CursorState.bForce = 1;
  g_CursorState.bShow = *pParam;
  const DispChanParam& rec = g_DispChanParam[disp];
  const uint32_t layer = rec.cursorLayer;
  // To show the cursor on another device, the layer is closed and set up again; the new binding is
  // stored first. Hiding the cursor leaves the binding alone.
  if (IsSingleCursorViType(p.viType) && g_CursorState.bShow && GfxBindTab[1].voDev != rec.voDev) {
    GfxBindTab[1].voDev = rec.voDev;
    CloseLayer(layer);
    InitFb(layer);
  }
  // The shape is written straight into the mapped layer memory, so the mapping must exist and have
  // room for a whole shape.
  if (layer < kHifbLayerCnt && g_HifbLayerInfo[layer].pMapped && g_HifbLayerInfo[layer].mappedLen >= kCursorShapeLen) {
    if (p.cursorShape < kCursorShapes)
      std::memcpy(g_HifbLayerInfo[layer].pMapped, p.cursorShapeTab[p.cursorShape], kCursorShapeLen);
    else
      printf("HostSetMouseCursor: cursorShape %u beyond the %u shapes, the old shape stays\n", p.cursorShape,
             kCursorShapes);
  }
  SetCursorPos();
  return HOST_CMD_OK;
}

int32_t HostSetMenuAreaFlags(uint32_t disp, uint32_t*, uint8_t* pBody) {
  if (disp >= kDispRecCnt) return HOST_CMD_BAD_PARAM;
  uint32_t w[4];
  std::memcpy(w, pBody, sizeof(w));
  TaskStatusBlock& b = g_TaskStatus[kTaskBlockDisplay];
  StoreShared(b.inUse, 1);
  StoreShared(b.pos[0], w[0]);
  MenuAreaFlags& f = g_MenuAreaFlags[disp];
  f.flag = w[0];
  for (uint32_t k = 0; k < 3; ++k) {
    // A first word other than 0 clears the three values: body {1,1,1,1} stores 0, 0, 0, while
    // {0,1,0,1} stores 1, 0, 1. GetMenuAreaCover then counts areas 0 and 2 whole if they are
    // enabled.
    f.value[k] = w[0] != 0 ? 0 : w[1 + k];
    // With a nonzero first word the area words in the shared block keep their old values.
    if (w[0] == 0) StoreShared(b.pos[1 + k], w[1 + k]);
  }
  return HOST_CMD_OK;
}
