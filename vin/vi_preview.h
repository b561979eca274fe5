// The live preview: which input is shown in which window of a display (commands 108
// and 229) and the electronic zoom of one input into a window (command 180).
//
// The binding writes the chosen preview group, the current preview source and the
// preview port the way vpss_double_fields.h maps them, takes the channel's
// viDispLock around every bind change, and ends with ReconfigDoubleVpss on a
// double-VPSS channel (after the lock is released: the re-plan takes it itself).
//
// On cascade position 0 a channel that a further chip captures reaches a window
// through the cascade VI input (a display in video-cascade mode 1) or through a PCIV
// preview channel (mode 2); ViPreviewLock guards the PCIV preview channels.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/osal/osal.h"
#include "platform/mpi_vo.h"

// The host's 36-byte preview record; only the VO channel and the display are read.
struct __attribute__((packed)) EncDispReq {
  uint32_t words0to4[5];
  uint32_t voChn;  // word 5
  uint32_t disp;   // word 6
  uint32_t words7to8[2];
};
static_assert(sizeof(EncDispReq) == 36);
static_assert(offsetof(EncDispReq, voChn) == 20);
static_assert(offsetof(EncDispReq, disp) == 24);

// One entry of command 229 (36 of them, entry i for input channel i).
struct __attribute__((packed)) AllEncDispEntry {
  uint32_t bValid;
  uint32_t bOpen;
  EncDispReq req;
};
static_assert(sizeof(AllEncDispEntry) == 44);
inline constexpr uint32_t kAllEncDispEntries = 36;
static_assert(sizeof(AllEncDispEntry) * kAllEncDispEntries == 1584);

// Body of command 180.
struct __attribute__((packed)) PreviewZoomReq {
  uint32_t x, y, w, h;
  uint32_t words4to8[5];
  uint32_t voChn;  // word 9
  uint32_t disp;   // word 10
  uint32_t words11to12[2];
};
static_assert(sizeof(PreviewZoomReq) == 52);
static_assert(offsetof(PreviewZoomReq, voChn) == 36);
static_assert(offsetof(PreviewZoomReq, disp) == 40);

inline constexpr uint32_t kPrevDispCnt = 8;
inline constexpr uint32_t kPrevVoChnCnt = static_cast<uint32_t>(VO_MAX_CHN_NUM);

// The VO device and screen size of a display as the preview binding reads them from
// the display record. A display this chip has not started (and every display of a
// chip other than position 0) counts as display d on VO device d, 1920 x 1080 on an
// HD device and 720 x 576 on the others.
struct PrevScreen {
  uint32_t voDev;
  uint32_t width, height;
};
PrevScreen PreviewScreenOf(uint32_t disp);
// Per channel and display: the window needs whole frames, the zoom is active.
extern uint32_t g_PrevFullFrame[32][kPrevDispCnt];
extern uint32_t g_PrevZoomOn[32][kPrevDispCnt];

// No window needs whole frames, no zoom. The records start out so.
void ResetPreviewState();

// 0, HOST_CMD_BAD_PARAM (bad channel, display or VO channel) or -1 / the failing
// platform result.
int32_t SetEncDspDisp(uint32_t chan, uint32_t disp, uint32_t voDev, uint32_t voChn, uint32_t bOpen,
                      uint32_t bFromHost);

// Cascade position 0, a display in video-cascade mode 1: binds the cascade VI channel
// of display `disp` to its VO channel `voChn`, straight (with the zoom-in window x, y,
// w, h) or through the display's cascade VPSS group; or takes that path down.
// 0, -1 or the failing platform result.
int32_t ConfigSlaveViToVo(uint32_t disp, uint32_t voChn, uint32_t x, uint32_t y, uint32_t w, uint32_t h,
                          uint32_t bOpen, uint32_t bThroughVpss);
// The picture size of the PCIV preview channel that carries remote channel `chan`
// into window `voChn` of display `disp`, and whether it goes through a VPSS group.
// 0 or -1.
int32_t GetPcivPreviewSize(uint32_t chan, uint32_t disp, uint32_t voChn, uint32_t bPip, uint32_t* pWidth,
                           uint32_t* pHeight, uint32_t* pUseVpss);
// Re-creates the PCIV previews of remote channel `chan` at the size its new standard
// asks for (the master reader calls it after the channel's status changed).
// 0 or the failing platform result.
int32_t ReconfigPcivPreview(uint32_t chan);
