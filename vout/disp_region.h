// The window rectangles of each display's preview layout (command 109) and the
// rectangle functions of the preview OSD.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/mpi_vo.h"
#include "vout/disp_chan.h"

// One window of the command 109 body.
struct __attribute__((packed)) DispRegionReq {
  uint32_t x;
  uint32_t y;
  uint32_t words2to3[2];
  uint32_t width;
  uint32_t height;
  uint32_t words6to7[2];
  uint32_t bPip;
  uint32_t words9to10[2];
};
static_assert(sizeof(DispRegionReq) == 44);
static_assert(offsetof(DispRegionReq, width) == 16);
static_assert(offsetof(DispRegionReq, bPip) == 32);
inline constexpr uint32_t kDispRegionMax = 36;
static_assert(sizeof(DispRegionReq) * kDispRegionMax == 1584);

struct __attribute__((packed)) DispRegionReply {
  uint32_t winNo;
  uint32_t disp;
  uint32_t zero;
};
static_assert(sizeof(DispRegionReply) * kDispRegionMax == 432);

struct DispRegionEntry {
  uint32_t winNo;
  VO_CHN_ATTR_S stChnAttr;
  uint32_t bSingleWin;  // the window fills the display alone (a further chip's cascade output)
};
extern DispRegionEntry DispRegion[kDispRecCnt][kDispVoChnCnt];
extern uint32_t layoutWinCnt[kDispRecCnt];

// Signed rectangles of the rectangle functions.
struct DispRect {
  int32_t x, y, w, h;
};

void ResetDispRegions();
int32_t SetDispRegion(uint32_t voDev, uint32_t k, const DispRegionReq* req, uint32_t bPipLayout);
int32_t RectIntersect(const DispRect& a, const DispRect& b);
// The parts of `r` under display `disp`'s shown menu areas; 0 to 3 written to `out`.
int32_t GetMenuAreaCover(const DispRect& r, uint32_t disp, DispRect out[3]);
