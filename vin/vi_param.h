// The state of the video input: the per-channel record `viParam`, the per-device
// record `viDev_Info`, and the locks that guard them.
//
// Lock order, where two are held: the dispatcher's channel-configuration lock, then
// ViReconfigLock, then ViStdLock, then the encode records' locks, then a channel's
// viFrameLock, then its viAttrLock. The other per-channel locks are taken alone.
#pragma once

#include <cstdint>

#include "core/osal/osal.h"
#include "core/shared_word.h"
#include "platform/mpi_vi.h"

inline constexpr uint32_t kViParamCnt = 32;
inline constexpr uint32_t kViDevCnt = 8;
inline constexpr uint32_t kViDispCnt = 8;

// A VI channel's capture attributes as the platform takes them.
using ViChnAttr = VI_CHN_ATTR_S;

struct ViParam {
  uint32_t ViDev;
  uint32_t ViChn;
  uint32_t bChnEnabled;
  uint32_t sdViDev, sdViChn, hdViDev, hdViChn;
  uint32_t sdAdChip, sdAdChn;
  uint32_t hdAdChip, hdAdChn;
  uint32_t hdNvpChip, hdNvpPort;  // the HD port words: on NVP6124 boards chip and port
  uint32_t pathGpio;              // row bits 0-11, bit 12-14, SD level bit 15
  uint32_t bHdIntf;               // the VI device runs in the HD interface mode
  uint32_t bBt1120Interleave;     // the device takes BT.1120 interleaved
  uint32_t bHdMode;
  uint32_t vdachan;
  uint32_t boardWord;
  uint32_t sdChipIdx;
  uint32_t width, height;
  uint32_t sizeClass;             // `class`: 0 D1, 1 960H, 2 720p, 3 1080
  uint32_t vs;
  uint32_t fps;
  uint32_t capFps;
  uint32_t bLossSig;
  uint32_t b960H;
  uint32_t bShowOnDisp[kViDispCnt];
  uint32_t voDev[kViDispCnt];
  uint32_t voChn[kViDispCnt];
  uint32_t mainVpssGrp;
  uint32_t dispRect[kViDispCnt][4];  // preview window {x, y, width, height} per display
  uint32_t zoomState;
  uint32_t bStaticMode;
  uint32_t bLargeWin[kViDispCnt];    // shown in a large window
  uint32_t prevPort[kViDispCnt];     // VPSS port of the preview
  uint32_t prevGrpSel[kViDispCnt];   // chosen preview group: 0 main, 1 second, 2 closed
  uint32_t prevSrc[kViDispCnt];      // current preview source, same values
  uint32_t ownerChip;
  uint32_t pcivChn[kViDispCnt];
  uint32_t prevBlock[kViDispCnt][8]; // kept by the display code
  uint32_t secondVpssGrp;
  uint32_t bDoubleVpss;
  uint32_t bCvbsOnSecond;
  uint32_t vqdVpssGrp;
  uint32_t vqdWord;
  uint32_t smdVpssGrp, smdVpssChn;
  uint32_t smd2VpssGrp;
  uint32_t fdWord;
  uint32_t dispPathState[kViDispCnt];
  uint32_t secondPathState[kViDispCnt];
  uint32_t prevVpssChn, subVpssChn;
  uint32_t prevViChn[2];              // kept by the mux reconfiguration
  uint32_t grpSrcFps, grpDstFps;      // the capture words of the double-VPSS plan
  uint8_t nf;                         // noise-filter level (command 177)
  uint8_t coaxBytes[3];
  uint32_t bCoaxAble;
  uint32_t coaxWords[4];
  uint32_t bClosed;
  uint32_t portMode;                  // 0 TVI, 1 AHD through the NVP6124
  // Written by the OSD: per line the changed-for-preview flag, the line rectangles
  // and the logo rectangle last drawn per display.
  uint32_t osdLineChanged[16];
  uint32_t osdLineRect[kViDispCnt][16][4];
  uint32_t logoRect[kViDispCnt][4];
};
extern ViParam viParam[kViParamCnt];


struct ViDevInfo {
  uint32_t pairDev;
  uint32_t viWorkMode;  // 0 one, 1 two, 2 four channels
  VI_DEV_ATTR_S devAttr;
  uint32_t bHdDev;
  uint32_t bModeChanged;
  uint32_t slotChan[4];  // input channel of each time slot; 255 free
  uint32_t adChip;
  uint32_t hdPort;
  uint32_t nvpHdPort;
  uint32_t sdPort;
  uint32_t sdGpioSet;    // laid out like pathGpio
};
extern ViDevInfo viDev_Info[kViDevCnt];

// The locks (created by InitVi).
extern OsalMutex ViReconfigLock;
extern OsalMutex ViPreviewLock;
extern OsalMutex ViStdLock;
extern OsalMutex viAttrLock[kViParamCnt];
extern OsalMutex viMixLock[kViParamCnt];
extern OsalMutex viDoubleVpssLock[kViParamCnt];
extern OsalMutex viFrameLock[kViParamCnt];
extern OsalMutex viDispLock[kViParamCnt];
extern OsalMutex viCoaxLock[kViParamCnt];

// The main and minor attributes per channel, plus the pair of the cascade input.
extern ViChnAttr g_ViChnAttrMain[kViParamCnt + 1];
extern ViChnAttr g_ViChnAttrMinor[kViParamCnt + 1];
inline constexpr uint32_t kCascadeAttrIdx = kViParamCnt;

// GPIO word fields.
inline constexpr uint32_t GpioRow(uint32_t w) { return w & 0xFFF; }
inline constexpr uint32_t GpioBit(uint32_t w) { return (w >> 12) & 7; }
inline constexpr uint32_t GpioLevel(uint32_t w) { return (w >> 15) & 1; }
inline constexpr uint32_t GpioWord(uint32_t row, uint32_t bit, uint32_t value) {
  return (row & 0xFFF) | ((bit & 7) << 12) | ((value & 1) << 15);
}

// The channel's NVP6124 input counted over the chips (four inputs a chip): the port
// of its status words and loss bit, and the word of its picture requests.
inline uint32_t NvpChanOf(const ViParam& p) { return p.hdNvpChip * 4 + p.hdNvpPort; }

// True when this chip captures `chan` and the board uses it.
bool IsViChanServed(uint32_t chan);
// True when `chan` is below 32 and below encChanCnt.
bool IsViChanInRange(uint32_t chan);
