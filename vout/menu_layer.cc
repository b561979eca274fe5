// Graphics layers: opening and setting up a framebuffer, the cursor-layer binding,
// the engine descriptors and the clearing at start; the GUI surfaces.
#include "vout/menu_layer.h"

#include <cstdio>
#include <cstring>

#include "core/dsp_init_para.h"
#include "core/mmz_mem.h"
#include "core/start_trace.h"
#include "platform/dev.h"
#include "platform/physmem.h"
#include "vout/vout_start.h"

// Brings the graphics layers up in stages that later drawing depends on. AllocMenuBuf reserves the
// GUI surfaces, InitFb opens, formats and maps a framebuffer, and configMenu turns both results
// into engine descriptors and clears the layer. The tables here carry the state between the
// stages: configMenu skips a layer whose xres InitFb left at 0, and it copies surface addresses,
// so the surfaces must exist before it runs. LayerReady and GuiSurfaceReady test that state, while
// CloseLayer sets fd back to 0 so that a later InitFb opens the device again.
HifbLayerInfo g_HifbLayerInfo[kHifbLayerCnt];
TDE2_SURFACE_S g_LayerSurface[kHifbLayerCnt];
TDE2_SURFACE_S g_GuiSurface[kHifbLayerCnt];
GfxBind GfxBindTab[kGfxBindCnt];

namespace {

constexpr int kOpenReadWrite = 2;
constexpr uint32_t kHdGuiW = 1920, kHdGuiH = 1080, kSdGuiW = 720, kSdGuiH = 576;

// Mode 3 gives surfaces 0 and 1 in HD and 2 in SD; mode 4 gives 0 in HD and 1 in SD. The SD
// surface is the last one in both cases.
uint32_t SurfaceCount() { return g_pDspInitPara->dispMode > 3 ? 2 : 3; }
bool IsSdSurface(uint32_t i) { return i == SurfaceCount() - 1; }

// The GUI surface of each layer.
uint32_t GuiSurfaceOf(uint32_t layer) {
  // With two surfaces, layers 0 and 1 share the HD one. Layer numbers from 2 up, cursor layers
  // included, map to the SD surface.
  const bool two = g_pDspInitPara->dispMode > 3;
  if (layer == 0) return 0;
  if (layer == 1) return two ? 0 : 1;
  return two ? 1 : 2;
}

int32_t Bind(uint32_t gfx, uint32_t voDev, uint32_t layer) {
  const HI_S32 g = static_cast<HI_S32>(gfx), d = static_cast<HI_S32>(voDev);
  // The layer is unbound from where it is first; an unbound layer stays as it is.
  const HI_S32 from = GfxBindTab[gfx].bBound ? static_cast<HI_S32>(GfxBindTab[gfx].boundDev) : d;
  if (HI_S32 r = HI_MPI_VO_GfxLayerUnBindDev(g, from)) {
    printf("2 HI_MPI_VO_GfxLayerUnBindDev failed! layer %d, s32Ret = 0x%x\n", g, r);
    return -1;
  }
  if (HI_S32 r = HI_MPI_VO_GfxLayerBindDev(g, d)) {
    printf("HI_MPI_VO_GfxLayerBindDev failed! s32Ret = 0x%x cusorLayer=%d voDev=%d\n", r, layer, d);
    return -1;
  }
  printf("-HI_MPI_VO_GfxLayerBindDev-cusorLayer=%d voDev=%d\n", layer, d);
  // Written only after both driver calls succeeded, so boundDev is the device to unbind from next
  // time.
  GfxBindTab[gfx] = {1, voDev, voDev};
  return 0;
}

}  // namespace

void ResetMenuLayers() {
  for (HifbLayerInfo& l : g_HifbLayerInfo) l = HifbLayerInfo{};
  for (GfxBind& b : GfxBindTab) b = GfxBind{};
  for (uint32_t l = 0; l < kHifbLayerCnt; ++l) g_LayerSurface[l] = g_GuiSurface[l] = TDE2_SURFACE_S{};
}

int32_t AllocMenuBuf() {
  StartTraceNote(__func__);
  if (g_pDspInitPara->dspIdx != 0) return 0;
  for (uint32_t i = 0; i < SurfaceCount(); ++i) {
    MenuSurface& s = g_pDspInitPara->menuSurface[i];
    // A surface that already has memory is kept, so a repeated call only fills the gaps.
    if (s.virtAddr != 0) continue;
    const uint32_t w = IsSdSurface(i) ? kSdGuiW : kHdGuiW, h = IsSdSurface(i) ? kSdGuiH : kHdGuiH;
    uint32_t phys = 0;
    void* virt = nullptr;
    // Two bytes per pixel: 1920 x 1080 takes 4147200 bytes and 720 x 576 takes 829440. A failed
    // surface keeps virtAddr 0, which GuiSurfaceReady checks, and the others are still tried.
    if (AllocMmzMem(w * h * 2, &phys, &virt, "menu", 0) != 0 || !virt) {
      printf("AllocMenuBuf: surface %u not allocated\n", i);
      continue;
    }
    // Makes each pixel 0x8080, whose set top bit is the transparent alpha value under the setting
    // in InitFb.
    std::memset(virt, 0x80, w * h * 2);
    // The record holds 32-bit words: the physical address stands for the mapping.
    s = {phys, phys, w, h, w};
  }
  return 0;
}

void CloseLayer(uint32_t layer) {
  HifbLayerInfo& l = g_HifbLayerInfo[layer];
  if (l.fd > 0) DevClose(l.fd);
  l.fd = 0;
}

int32_t PanLayer(uint32_t layer, uint32_t y) {
  HifbLayerInfo& l = g_HifbLayerInfo[layer];
  // Pans with a copy, so the stored yoffset changes only when the driver accepted the new one.
  fb_var_screeninfo v = l.var;
  v.xoffset = 0;
  v.yoffset = y;
  const int r = DevIoctl(l.fd, FBIOPAN_DISPLAY, &v);
  if (r == 0) l.var.yoffset = y;
  return r;
}

bool LayerReady(uint32_t layer, const char* who) {
  // The range test must come first because it guards the table lookups after it.
  if (layer < kHifbLayerCnt && g_HifbLayerInfo[layer].fd > 0 && g_HifbLayerInfo[layer].var.xres != 0 &&
      g_HifbLayerInfo[layer].pMapped)
    return true;
  printf("%s: graphics layer %u is not open\n", who, layer);
  return false;
}

bool GuiSurfaceReady(uint32_t layer, const char* who) {
  const uint32_t i = GuiSurfaceOf(layer);
  // Needs both the allocated memory and the descriptor that configMenu built from it.
  if (layer < kHifbLayerCnt && g_pDspInitPara->menuSurface[i].virtAddr != 0 && g_GuiSurface[layer].u32PhyAddr != 0)
    return true;
  printf("%s: GUI surface %u of layer %u was not allocated\n", who, i, layer);
  return false;
}

int32_t SetLayerBind(uint32_t layer) {
  const DspInitPara& p = *g_pDspInitPara;
  if (IsSingleCursorViType(p.viType)) {
    // Once bound, the one shared cursor layer follows voDev, so a caller moves it by changing that
    // field and calling again. bCursorOnHd only picks the first device: 1 gives device 0, 0 gives
    // device 3.
    if (GfxBindTab[1].bBound) return Bind(1, GfxBindTab[1].voDev, layer);
    if (layer == 3 && p.bCursorOnHd == 1) return Bind(1, 0, layer);
    if (layer == 3 && p.bCursorOnHd == 0) return Bind(1, 3, layer);
  } else {
    if (layer == 4) return Bind(0, 1, layer);
    if (layer == 5) return Bind(1, 0, layer);
    if (layer == 6) return Bind(2, 2, layer);
  }
  printf("Func %s, Layer %d, return\n", "SetLayerBind", layer);
  return 0;
}

int32_t InitFb(uint32_t layer) {
  if (g_pDspInitPara->dspIdx != 0 || layer >= kHifbLayerCnt) return g_pDspInitPara->dspIdx != 0 ? 0 : -1;
  const uint32_t w = s_astShowPara[layer].u32Width, h = s_astShowPara[layer].u32Height;
  SetLayerBind(layer);
  HifbLayerInfo& l = g_HifbLayerInfo[layer];
  // An fd other than 0 is reused. A failed open puts 0 back, so the next call tries again.
  if (l.fd == 0) l.fd = DevOpen(s_astShowPara[layer].aszHifbDevName, kOpenReadWrite);
  if (l.fd < 0) {
    printf("Func: %s(%d), open framebuffer failed layer=%d fd=%d\n", "InitFb", __LINE__, layer, l.fd);
    l.fd = 0;
    return -1;
  }
  int32_t off = 0;
  if (DevIoctl(l.fd, FBIOPUT_COMPRESSION_HIFB, &off) < 0) {
    printf("FBIOPUT_COMPRESSION_HIFB failed!\n");
    return 0;
  }
  // Hides the layer while its format changes; it is shown again only after the memory has been
  // cleared.
  if (DevIoctl(l.fd, FBIOPUT_SHOW_HIFB, &off) < 0) {
    printf("FBIOPUT_SHOW_HIFB failed!\n");
    return -1;
  }
  HIFB_POINT_S origin{layer == 2 ? 8 : 0, 0};
  if (DevIoctl(l.fd, FBIOPUT_SCREEN_ORIGIN_HIFB, &origin) < 0) {
    printf("set screen original show position failed! layer %d, x %d, y %d\n", layer, origin.s32XPos, origin.s32YPos);
    return -1;
  }
  // Pixel alpha bit 0 selects 255 (opaque) and bit 1 selects 0 (transparent).
  l.alpha = HIFB_ALPHA_S{1, 0, 255, 0, 128, 0};
  if (DevIoctl(l.fd, FBIOPUT_ALPHA_HIFB, &l.alpha) < 0) {
    printf("Set alpha failed! %x\n", -1);
    CloseLayer(layer);
    return -1;
  }
  if (DevIoctl(l.fd, FBIOGET_VSCREENINFO, &l.var) < 0) {
    printf("GET_VSCREENINFO failed! layer %d\n", layer);
    return -1;
  }
  l.var.xres = l.var.xres_virtual = w;
  l.var.yres = h;
  // Layers from 3 up get two buffers, one above the other, so that panning by h lines switches
  // between them.
  l.var.yres_virtual = layer >= 3 ? 2 * h : h;
  l.var.bits_per_pixel = 16;
  // ARGB1555, as offset and length: alpha in bit 15, red in 10 to 14, green in 5 to 9, blue in 0
  // to 4.
  l.var.transp = {15, 1, 0};
  l.var.red = {10, 5, 0};
  l.var.green = {5, 5, 0};
  l.var.blue = {0, 5, 0};
  l.var.activate = FB_ACTIVATE_NOW;
  if (DevIoctl(l.fd, FBIOPUT_VSCREENINFO, &l.var) < 0) {
    printf("PUT_VSCREENINFO failed!s32Ret = %x\n", -1);
    // An xres of 0 marks the layer as not set up for configMenu and LayerReady.
    l.var.xres = 0;
    return -1;
  }
  if (DevIoctl(l.fd, FBIOGET_VSCREENINFO, &l.var) < 0) {
    printf("FBIOGET_VSCREENINFO failed!\n");
    return -1;
  }
  // Read after the mode is set, because the line length can depend on it.
  if (DevIoctl(l.fd, FBIOGET_FSCREENINFO, &l.fix) < 0) {
    printf("Get fix screen info failed! %x\n", -1);
    CloseLayer(layer);
    return -1;
  }
  l.pMapped = static_cast<uint8_t*>(DevMmap(l.fd, l.fix.smem_len, 0));
  if (!l.pMapped) {
    printf("mmap framebuffer failed!\n");
    CloseLayer(layer);
    return -1;
  }
  l.pSecondBuf = l.pMapped + uint64_t{l.fix.line_length} * h;
  l.mappedLen = l.fix.smem_len;
  l.bShown = 1;
  std::memset(l.pMapped, 0x80, l.mappedLen);
  int32_t on = 1;
  if (DevIoctl(l.fd, FBIOPUT_SHOW_HIFB, &on) < 0) {
    printf("FBIOPUT_SHOW_HIFB failed!\n");
    return -1;
  }
  if (PanLayer(layer, 0) < 0) {
    printf("4 FBIOPAN_DISPLAY failed!\n");
    CloseLayer(layer);
    return -1;
  }
  return 0;
}

int32_t FillLayerRect(uint32_t layer, const TDE2_RECT_S& rect, uint32_t value, const char* beginFailText,
                      int32_t beginFailResult) {
  const TDE_HANDLE h = HI_TDE2_BeginJob();
  // The caller chooses the result for a job that never began; later failures cancel the job and
  // return the driver's code.
  if (h == HI_ERR_TDE_INVALID_HANDLE || h < 0) {
    printf("%s\n", beginFailText);
    return beginFailResult;
  }
  if (HI_S32 r = HI_TDE2_QuickFill(h, &g_LayerSurface[layer], &rect, value)) {
    printf("Line:%d,HI_TDE2_QuickFill failed,ret=0x%x!\n", __LINE__, r);
    HI_TDE2_CancelJob(h);
    return r;
  }
  if (HI_S32 r = HI_TDE2_EndJob(h, HI_FALSE, HI_TRUE, kTdeWaitMs)) {
    printf("Line:%d,HI_TDE2_EndJob failed,ret=0x%x!\n", __LINE__, r);
    HI_TDE2_CancelJob(h);
    return r;
  }
  return 0;
}

void configMenu(uint32_t disp) {
  const DspInitPara& p = *g_pDspInitPara;
  if (p.dspIdx != 0 || disp >= kDispRecCnt) return;
  const DispChanParam& rec = g_DispChanParam[disp];
  for (uint32_t layer = 0; layer < kHifbLayerCnt; ++layer) {
    HifbLayerInfo& l = g_HifbLayerInfo[layer];
    if (l.var.xres == 0 || (layer != rec.menuLayer && layer != rec.cursorLayer)) continue;
    TDE2_SURFACE_S& ls = g_LayerSurface[layer];
    ls = TDE2_SURFACE_S{};
    ls.u32PhyAddr = static_cast<HI_U32>(l.fix.smem_start);
    ls.enColorFmt = TDE2_COLOR_FMT_ARGB1555;
    ls.u32Height = l.var.yres;
    ls.u32Width = l.var.xres;
    // Strides are in bytes. The layer uses the driver's line length, which may include padding,
    // while a GUI line is packed: 1920 x 2 = 3840 or 720 x 2 = 1440.
    ls.u32Stride = l.fix.line_length;
    ls.bAlphaMax255 = HI_TRUE;
    const MenuSurface& ms = p.menuSurface[GuiSurfaceOf(layer)];
    TDE2_SURFACE_S& gs = g_GuiSurface[layer];
    gs = TDE2_SURFACE_S{};
    gs.u32PhyAddr = ms.virtAddr ? ms.phyAddr : 0;
    gs.enColorFmt = TDE2_COLOR_FMT_ARGB1555;
    gs.bAlphaMax255 = HI_TRUE;
    gs.u8Alpha1 = 255;
    // Matches GuiSurfaceOf, which gives layers 0 and 1 an HD surface in both modes.
    const bool hd = layer <= 1;
    gs.u32Width = hd ? kHdGuiW : kSdGuiW;
    gs.u32Height = hd ? kHdGuiH : (g_SdStandard == 1 ? 480 : kSdGuiH);
    gs.u32Stride = gs.u32Width * 2;
    const TDE2_RECT_S all{0, 0, l.var.xres, l.var.yres};
    const int32_t r = FillLayerRect(layer, all, kTransparentFill, "configMenu start job failed!", -1);
    if (r == -1) return;
    // A failed fill leaves the remaining layers without descriptors, whereas a failed pan below
    // closes just its own layer.
    if (r != 0) return;
    if (PanLayer(layer, 0) < 0) {
      printf("5 FBIOPAN_DISPLAY failed!\n");
      CloseLayer(layer);
    }
  }
}
