// The menu-area set of a display and the mouse cursor.
#pragma once

#include <cstdint>

#include "platform/fb_dev.h"
#include "vout/menu_area.h"

struct CursorState {
  uint32_t disp;
  uint32_t bShow;
  HIFB_POINT_S origin;  // last origin given to the cursor layer
  uint32_t bForce;      // position at the next call even when unchanged
};
extern CursorState g_CursorState;

int32_t setMenuParam3(uint32_t disp, uint32_t layer, const MenuParam* p);
void SetCursorPos();
