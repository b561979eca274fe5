/*
 * Smooths equaliser readings, translates device slots and TP28xx format codes into style and
 * standard numbers, and builds the default capture attributes. SetViParamStd writes the standard
 * fields in viParam that GetDefaultViChnAttr later reads, so a channel's standard has to be set
 * before its attributes are asked for. The equaliser windows are private state, shared only by
 * FilterEqValue and ClearEqWindow.
 */
#include "vin/vi_helpers.h"

#include <cstdio>
#include <cstring>

#include "core/cascade_chan_map.h"
#include "core/dsp_init_para.h"
#include "core/host_cmd.h"
#include "vin/video_std.h"

namespace {

constexpr uint32_t kEqWindow = 15;
// Oldest reading first. Static storage starts at zero, so a fresh channel looks like fifteen
// readings of 0.
uint32_t g_EqWindow[kViParamCnt][kEqWindow];

// Mux mode 2: the style of each pair of decoder ports (first, second).
struct PortPairStyle {
  uint32_t a, b, style;
};
// Lower port first in each pair; a reversed or equal pair finds no entry.
constexpr PortPairStyle kPairStyles[] = {{0, 1, 5}, {0, 2, 6}, {0, 3, 7}, {1, 2, 8}, {1, 3, 9}, {2, 3, 10}};

struct RateVs {
  uint32_t rate, vs;
};
constexpr RateVs k720Rates[] = {{2, 6}, {3, 7}, {6, 8}};
constexpr RateVs k1080Rates[] = {{1, 12}, {2, 13}, {4, 10}, {5, 11}, {6, 15}, {7, 16}};

template <unsigned N>
uint32_t RateToVs(const RateVs (&map)[N], uint32_t rate, uint32_t other) {
  for (const RateVs& r : map)
    if (r.rate == rate) return r.vs;
  return other;
}

}  // namespace

int32_t HasLocalViChan() { return g_pLocalChanRange && g_pLocalChanRange->count != 0 ? 1 : 0; }

int32_t FilterEqValue(uint32_t chan, uint32_t value, uint32_t* pResult) {
  if (chan >= kViParamCnt || !pResult) return 0;
  uint32_t* w = g_EqWindow[chan];
  std::memmove(w, w + 1, (kEqWindow - 1) * sizeof(*w));
  w[kEqWindow - 1] = value;
  uint32_t lo = w[0], hi = w[0];
  for (uint32_t i = 1; i < kEqWindow; ++i) {
    if (w[i] < lo) lo = w[i];
    if (w[i] > hi) hi = w[i];
  }
  // hi is never below lo, so the unsigned difference cannot wrap.
  if (hi - lo > 1) return 0;
  *pResult = lo;
  return 1;
}

void ClearEqWindow(uint32_t chan, uint32_t n) {
  if (chan >= kViParamCnt) return;
  // Clears from the oldest end, so a partial clear keeps the newest readings.
  std::memset(g_EqWindow[chan], 0, (n < kEqWindow ? n : kEqWindow) * sizeof(uint32_t));
}

uint32_t GetViMuxStyle(uint32_t muxMode, uint32_t viDev) {
  if (viDev >= kViDevCnt) return 255;
  const uint32_t* slot = viDev_Info[viDev].slotChan;
  if (muxMode == 1) return (slot[0] + 1) & 0xFF;
  if (muxMode == 4) return 11;
  if (muxMode != 2) return 255;
  // The low two bits give the port within a chip of four: channels 4 and 7 become ports 0 and 3,
  // style 7.
  uint32_t a = slot[0] & 3, b = slot[1] & 3;
  for (const PortPairStyle& p : kPairStyles)
    if (p.a == a && p.b == b) return p.style;
  return 255;
}

int32_t TpFormatToVs(uint32_t fmt, uint32_t* pVs) {
  // The low two bits are the family, the next three the rate: code 9 is family 1 with rate 2,
  // standard 6.
  uint32_t family = fmt & 3, rate = (fmt >> 2) & 7;
  if (family == 1) {
    *pVs = RateToVs(k720Rates, rate, 9);
    return 0;
  }
  if (family == 3) {
    *pVs = RateToVs(k1080Rates, rate, 14);
    return 0;
  }
  *pVs = 0;
  return HOST_CMD_BAD_MODE;
}

void GetDefaultViChnAttr(uint32_t chan, ViChnAttr* pMain, ViChnAttr* pMinor, uint32_t bCascade) {
  const DspInitPara* d = g_pDspInitPara;
  const ViParam* p = chan < kViParamCnt ? &viParam[chan] : nullptr;
  // The cascade input and a channel out of range both take the 1080p60 entry and skip the rate
  // caps below.
  const VideoStd& std = VideoStdOf(bCascade || !p ? kVs1080p60 : p->vs);
  ViChnAttr a{};
  a.stCapRect = {0, 0, std.width, std.height};
  a.stDestSize = {std.width, std.height};
  a.enCapSel = 2;
  a.enPixFormat = PIXEL_FORMAT_YUV_SEMIPLANAR_420;
  a.s32SrcFrameRate = -1;
  a.s32FrameRate = -1;
  *pMinor = a;
  // The minor stream was copied just above, so these caps reach the main stream only.
  if (p && !bCascade && IsHdViType(d->viType)) {
    int32_t f = static_cast<int32_t>(std.fps);
    if (p->sizeClass == kClass1080 && f > 25 && d->b1080pFullFps == 0) {
      a.s32SrcFrameRate = f;
      a.s32FrameRate = 25;
    } else if (p->sizeClass == kClass720 && f > 30) {
      a.s32SrcFrameRate = f;
      // 50 and 60 are halved to drop frames evenly; other rates above 30 are cut to 30.
      a.s32FrameRate = (f == 50 || f == 60) ? f / 2 : 30;
    }
    // Overrides the cap above on TVI boards: 60 ends at 25 instead of 30, and 30, which passed
    // untouched, is lowered to 25 too.
    if (p->sizeClass == kClass720 && IsTviViType(d->viType) && f > 29) {
      a.s32SrcFrameRate = f;
      a.s32FrameRate = 25;
    }
  }
  if (p && !bCascade && d->viType >= 20 && d->viType <= 48 && (p->ViDev & 1) && p->sizeClass == kClass1080) {
    a.enPixFormat = PIXEL_FORMAT_YUV_SEMIPLANAR_422;
    pMinor->enPixFormat = PIXEL_FORMAT_YUV_SEMIPLANAR_422;
  }
  *pMain = a;
}

bool SetViParamStd(uint32_t chan, uint32_t vs) {
  if (chan >= kViParamCnt) return false;
  // Refuses before any field is written, so number, size, class and rate keep describing one
  // standard.
  if (!IsValidVs(vs)) {
    printf("chan %u: video standard %u is outside the table, kept %u\n", chan, vs, viParam[chan].vs);
    return false;
  }
  const VideoStd& s = VideoStdTable[vs];
  ViParam& p = viParam[chan];
  p.vs = vs;
  p.width = s.width;
  p.height = s.height;
  p.sizeClass = s.sizeClass;
  p.fps = s.fps;
  return true;
}
