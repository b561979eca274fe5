// The display records and the small queries other subsystems call.
#include "vout/disp_chan.h"

#include <cstdio>
#include <cstring>

#include "core/cascade_chan_map.h"
#include "core/dsp_init_para.h"
#include "core/vi_type.h"

DispChanParam g_DispChanParam[kDispRecCnt];
VoDevCfg g_VoDevCfg[kVoDevCnt];
VO_CSC_S g_DispCsc[kDispRecCnt];
OsalMutex g_DispMutex[kDispRecCnt];
ShowPara s_astShowPara[kHifbLayerCnt];
uint32_t g_SdStandard = 1;

namespace {

constexpr ShowPara kShowParaStart[kHifbLayerCnt] = {
    {"/dev/fb0", 1920, 1080}, {"/dev/fb1", 1280, 1024}, {"/dev/fb2", 704, 576}, {"/dev/fb3", 704, 576},
    {"/dev/fb4", 32, 32},     {"/dev/fb5", 32, 32},     {"/dev/fb6", 32, 32},
};

// The index is the display. Displays 0 and 2 share cursor layer 3.
constexpr DispAssign kAssignSingleCursor[3] = {{0, 0, 3}, {kNoVoDev, 0, 0}, {3, 2, 3}};
constexpr DispAssign kAssignOther[3] = {{0, 0, 5}, {1, 1, 4}, {2, 2, 6}};

}  // namespace

const DispAssign* DispAssignOf(uint32_t viType) {
  return IsSingleCursorViType(viType) ? kAssignSingleCursor : kAssignOther;
}

// The locks and g_SdStandard are left as they are.
void ResetDispRecords() {
  for (uint32_t d = 0; d < kDispRecCnt; ++d) {
    g_DispChanParam[d] = DispChanParam{};
    // 0 is a valid file descriptor, so a closed transmitter needs -1.
    g_DispChanParam[d].hdmiTxFd = -1;
    g_DispCsc[d] = VO_CSC_S{};
  }
  for (auto& c : g_VoDevCfg) c = VoDevCfg{};
  std::memcpy(s_astShowPara, kShowParaStart, sizeof(s_astShowPara));
}

// A miss can look like a valid index: with three displays in use, an unknown device returns 3,
// which is still inside the record array. Callers that index with the result should use
// FindDispOfVoDev.
uint32_t GetDispIdxByVoDev(uint32_t voDev) {
  if (voDev == g_VideoCascadeInfo[0].voDev) return 0;
  if (voDev == g_VideoCascadeInfo[1].voDev) return 1;
  const uint32_t cnt = g_pDspInitPara->dispChanCnt;
  if (cnt == 0) return 0;
  for (uint32_t d = 0; d < cnt && d < kDispRecCnt; ++d)
    if (g_DispChanParam[d].voDev == voDev) return d;
  return cnt;
}

bool FindDispOfVoDev(uint32_t voDev, const char* who, uint32_t* pDisp) {
  const uint32_t d = GetDispIdxByVoDev(voDev);
  const bool cascade = voDev == g_VideoCascadeInfo[0].voDev || voDev == g_VideoCascadeInfo[1].voDev;
  const uint32_t cnt = g_pDspInitPara->dispChanCnt;
  // The count means a miss only for a device outside the cascade entries. With one display in use,
  // cascade entry 1 returns 1, which equals the count and is still a hit.
  if (d >= kDispRecCnt || (!cascade && cnt != 0 && d == cnt)) {
    printf("%s: no display uses voDev %u\n", who, voDev);
    return false;
  }
  *pDisp = d;
  return true;
}

// A result of 0 can mean either display 0 or no match.
uint32_t GetDispIdxByVoDevNoCascade(uint32_t voDev) {
  const uint32_t cnt = g_pDspInitPara->dispChanCnt;
  for (uint32_t d = 0; d < cnt && d < kDispRecCnt; ++d)
    if (g_DispChanParam[d].voDev == voDev) return d;
  return 0;
}

int32_t GetVoFrameRate(uint32_t voDev) {
  if (!IsViType20To48(g_pDspInitPara->viType)) return 30;
  // Devices 2 to 7 run at 30, those below and above at 60.
  return (voDev < 2 || voDev >= 8) ? 60 : 30;
}

void StoreShowParaSize(uint32_t voDev, uint32_t width, uint32_t height) {
  // Devices from 2 upward share layer entry 2, so the last one stored wins.
  const uint32_t layer = voDev < 2 ? voDev : 2;
  s_astShowPara[layer].u32Width = width;
  s_astShowPara[layer].u32Height = height;
}

void NoteDispSource(uint32_t voDev, uint32_t voChn, uint32_t type, uint32_t chn, uint32_t aux) {
  uint32_t d = 0;
  // The channel is checked before the lookup, so one out of range is dropped without a printed
  // line.
  if (voChn >= kDispVoChnCnt || !FindDispOfVoDev(voDev, "NoteDispSource", &d)) return;
  g_DispChanParam[d].srcType[voChn] = type;
  g_DispChanParam[d].srcChn[voChn] = chn;
  g_DispChanParam[d].srcAux[voChn] = aux;
}

uint32_t DispWindowCount(uint32_t disp) { return disp < kDispRecCnt ? g_DispChanParam[disp].winCnt : 0; }
