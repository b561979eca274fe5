// The display records: one DispChanParam per display, the VO device configuration
// last given to each device, the picture settings of each display, the display locks
// and the sizes the graphics layers open with.
//
// Lock order of the display code: the OSD preview lock, VoFrameMutex, the zero
// channel's encode-record lock, then a display's DispMutex.
#pragma once

#include <cstdint>

#include "core/osal/osal.h"
#include "platform/mpi_vo_dev.h"

inline constexpr uint32_t kDispRecCnt = 8;
inline constexpr uint32_t kDispVoChnCnt = 36;
inline constexpr uint32_t kVoDevCnt = 8;
inline constexpr uint32_t kHifbLayerCnt = 7;
inline constexpr uint32_t kVoModId = 15;  // the VO module's code for SetMemConfig and binds

// What a binder bound to a VO channel (srcType). srcChn is the input or decode
// channel; srcAux the binder's second number: the VPSS group of a local preview or
// zoom window, the cascade VI channel of a cascade window, the PCIV channel of a
// PCIV preview window.
inline constexpr uint32_t kDispSrcNone = 0;
inline constexpr uint32_t kDispSrcLive = 1;
inline constexpr uint32_t kDispSrcDecode = 2;

struct DispChanParam {
  uint32_t voDev;
  uint32_t menuLayer;
  uint32_t cursorLayer;
  uint32_t srcType[kDispVoChnCnt];
  uint32_t srcChn[kDispVoChnCnt];
  uint32_t srcAux[kDispVoChnCnt];
  uint32_t u32ScreenWidth;
  uint32_t u32ScreenHeight;
  uint32_t winCnt;
  uint32_t bChnEnable[kDispVoChnCnt];
  // The HDMI transmitter (display 1's record only): descriptor and request words.
  int32_t hdmiTxFd;
  uint32_t hdmiTxWord1;
  uint32_t hdmiTxWord2;
};

struct VoDevCfg {
  VO_PUB_ATTR_S stPubAttr;
  VO_VIDEO_LAYER_ATTR_S stLayerAttr;
};

struct ShowPara {
  char aszHifbDevName[128];
  uint32_t u32Width;
  uint32_t u32Height;
};

extern DispChanParam g_DispChanParam[kDispRecCnt];
extern VoDevCfg g_VoDevCfg[kVoDevCnt];
extern VO_CSC_S g_DispCsc[kDispRecCnt];
extern OsalMutex g_DispMutex[kDispRecCnt];
extern ShowPara s_astShowPara[kHifbLayerCnt];

// "HD" everywhere in the display code.
constexpr bool IsHdDev(uint32_t voDev) { return voDev < 2; }
// Machine variants of the first row of the display table (one cursor layer for both).
constexpr bool IsSingleCursorViType(uint32_t viType) {
  return (viType >= 4 && viType <= 7) || viType == 22 || viType == 31;
}

// The display assignment of a variant: VO device, menu layer, cursor layer of
// displays 0 to 2; display 1 of the first row has voDev kNoVoDev.
inline constexpr uint32_t kNoVoDev = 0xFFFFFFFF;
struct DispAssign {
  uint32_t voDev, menuLayer, cursorLayer;
};
const DispAssign* DispAssignOf(uint32_t viType);  // three entries

// Resets every record to its start state (InitVo and tests): nothing bound or
// enabled, the layer sizes of the start table.
void ResetDispRecords();
// The display of `voDev`: cascade entries 0 and 1 first, then the records in use;
// dispChanCnt when none of them uses the device (0 when dispChanCnt is 0).
uint32_t GetDispIdxByVoDev(uint32_t voDev);
// The same lookup for the channel operations: false, with a line naming `who`, when
// no display record uses the device, so that nothing indexes past the records.
bool FindDispOfVoDev(uint32_t voDev, const char* who, uint32_t* pDisp);
// The form StopVoDevice uses: the records only, 0 when none matches.
uint32_t GetDispIdxByVoDevNoCascade(uint32_t voDev);
int32_t GetVoFrameRate(uint32_t voDev);
// A binder's note of what it bound to (or, with kDispSrcNone, unbound from) a VO
// channel: srcType, srcChn and srcAux of the channel's display record. Nothing for a
// device no display uses or a channel beyond the records.
void NoteDispSource(uint32_t voDev, uint32_t voChn, uint32_t type, uint32_t chn, uint32_t aux);
// The window count of a display's applied layout (0 outside the records).
uint32_t DispWindowCount(uint32_t disp);
// The SD standard word: 0 PAL, 1 NTSC.
extern uint32_t g_SdStandard;
// Writes a started device's layer size into the graphics-layer table.
void StoreShowParaSize(uint32_t voDev, uint32_t width, uint32_t height);
