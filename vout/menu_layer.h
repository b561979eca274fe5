// The graphics layers that show the host's GUI and the mouse cursor, and the GUI
// surfaces the host draws into.
#pragma once

#include <linux/fb.h>

#include <cstdint>

#include "platform/fb_dev.h"
#include "platform/mpi_tde.h"
#include "vout/disp_chan.h"

struct HifbLayerInfo {
  int32_t fd;  // 0: not open
  fb_fix_screeninfo fix;
  fb_var_screeninfo var;
  HIFB_ALPHA_S alpha;
  uint8_t* pMapped;
  uint8_t* pSecondBuf;
  uint32_t mappedLen;
  uint32_t bShown;
};
extern HifbLayerInfo g_HifbLayerInfo[kHifbLayerCnt];

// The 2D-engine descriptors of each layer and of the GUI surface that feeds it.
extern TDE2_SURFACE_S g_LayerSurface[kHifbLayerCnt];
extern TDE2_SURFACE_S g_GuiSurface[kHifbLayerCnt];

inline constexpr uint32_t kGfxBindCnt = 4;
struct GfxBind {
  uint32_t bBound;
  uint32_t voDev;     // the device the layer is to be bound to
  uint32_t boundDev;  // the device it is bound to now (while bBound)
};
extern GfxBind GfxBindTab[kGfxBindCnt];

inline constexpr uint32_t kTransparentFill = 0x80008000;
inline constexpr uint32_t kTdeWaitMs = 100;

// Clears the open-layer records and the cursor-layer bind table (InitVo).
void ResetMenuLayers();
int32_t InitFb(uint32_t layer);
int32_t SetLayerBind(uint32_t layer);
void configMenu(uint32_t disp);
// Closes a layer after a driver failure, so that a later InitFb opens it again.
void CloseLayer(uint32_t layer);
// Pans a layer to (0, y); the driver's result.
int32_t PanLayer(uint32_t layer, uint32_t y);
// True when the layer is open and set up (xres not 0), with a line naming `who`
// otherwise.
bool LayerReady(uint32_t layer, const char* who);
// The GUI surface that feeds `layer`, or null when it was never allocated.
bool GuiSurfaceReady(uint32_t layer, const char* who);
// One engine job that fills `rect` of the layer with `value`, waited for.
int32_t FillLayerRect(uint32_t layer, const TDE2_RECT_S& rect, uint32_t value, const char* beginFailText,
                      int32_t beginFailResult);
