// The menu areas of each display: the last applied command 114 body and the
// per-area flags of command 220.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vout/disp_chan.h"

struct __attribute__((packed)) MenuParam {
  uint32_t words0to1[2];
  uint32_t enable[3];
  uint32_t alphaMode[3];
  uint32_t x[3];
  uint32_t y[3];
  uint32_t w[3];
  uint32_t h[3];
};
static_assert(sizeof(MenuParam) == 80);
static_assert(offsetof(MenuParam, enable) == 8);
static_assert(offsetof(MenuParam, alphaMode) == 20);
static_assert(offsetof(MenuParam, x) == 32);
static_assert(offsetof(MenuParam, h) == 68);

struct MenuAreaFlags {
  uint32_t flag;
  uint32_t value[3];
};

// The applied copy S of each display, zero at start.
extern MenuParam g_MenuParam[kDispRecCnt];
extern MenuAreaFlags g_MenuAreaFlags[kDispRecCnt];
