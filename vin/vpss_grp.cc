/*
 * Creates and starts VPSS groups and sets the strength of their noise filter afterwards. Both
 * creation paths keep one order: create the group, write its parameter set, set and enable the
 * wanted channels, then start it. The variant in g_pDspInitPara->viType picks the parameter set
 * and the level rule, so that record must be filled before these functions run. The level setters
 * first read the parameters of an existing group and then write back a set in which two words
 * depend on the level.
 */
#include "vin/vpss_grp.h"

#include <cstdio>

#include "core/cascade_chan_map.h"
#include "core/dsp_init_para.h"
#include "core/mem_config.h"
#include "core/module_pool.h"
#include "vin/vi_helpers.h"
#include "vin/vi_param.h"

namespace {

// The general group parameter sets by variant.
constexpr VPSS_GRP_PARAM_S kParamSet1046 = {{0, 64, 16, 16, 8, 7, 16, 6, 2, 7, 0, 0, 0}};
// Words 4 and 7 are the ones the level setters replace. In both sets they hold the values of level
// 2: here 4 * (8 - 2) = 24 and 2 * 2 = 4, above 2 * (6 - 2) = 8 and 2 + 4 = 6.
constexpr VPSS_GRP_PARAM_S kParamSetOther = {{32, 8, 16, 16, 24, 7, 3, 4, 6, 7, 4, 0, 0}};

bool IsAny(uint32_t v, std::initializer_list<uint32_t> set) {
  for (uint32_t s : set)
    if (v == s) return true;
  return false;
}
// Variants whose platform values are kept.
bool KeepsPlatformParam(uint32_t viType) { return IsAny(viType, {4, 5, 6, 7, 22, 31, 47}); }
bool Uses1046Set(uint32_t viType) { return viType == 10 || viType == 46; }

struct TypeChns {
  uint32_t type, first, last;
};
// Channel ranges are inclusive: type 12 runs channel 2 alone. A type without an entry keeps all
// channels on.
constexpr TypeChns kTypeChns[] = {{5, 2, 4}, {6, 2, 4}, {11, 0, 1}, {12, 2, 2}, {13, 2, 3}, {14, 2, 3}, {15, 2, 3}};

uint32_t g_DleDenoiseGrp = 0xFFFFFFFF;

// The first failure returns the platform's code at once, so a group is not started when one of its
// wanted channels could not be set up. `fn` names the caller in the printed line.
HI_S32 StartChannelsAndGroup(uint32_t grp, const uint32_t* enable, const char* fn) {
  for (uint32_t c = 0; c < VPSS_MAX_CHN_NUM; ++c) {
    if (!enable[c]) continue;
    VPSS_CHN_ATTR_S a{};
    HI_S32 r = HI_MPI_VPSS_SetChnAttr(grp, c, &a);
    if (r == HI_SUCCESS) r = HI_MPI_VPSS_EnableChn(grp, c);
    if (r != HI_SUCCESS) {
      printf("%s(%d):failed with %#x!\n", fn, __LINE__, r);
      return r;
    }
  }
  HI_S32 r = HI_MPI_VPSS_StartGrp(grp);
  if (r != HI_SUCCESS) printf("%s(%d):failed with %#x!\n", fn, __LINE__, r);
  return r;
}

}  // namespace

// Both ends of the range count, and channels past the platform's limit are dropped: 2 and 4 switch
// on channels 2, 3 and 4. A first channel above the last leaves every switch off.
VpssGrpCfg VpssDefaultCfg(uint32_t firstChn, uint32_t lastChn, uint32_t maxW, uint32_t maxH) {
  VpssGrpCfg c{};
  for (uint32_t n = firstChn; n <= lastChn && n < VPSS_MAX_CHN_NUM; ++n) c.chnEnable[n] = 1;
  c.grpAttr = {maxW, maxH, PIXEL_FORMAT_YUV_SEMIPLANAR_420, HI_FALSE, HI_FALSE, HI_TRUE, HI_TRUE, HI_TRUE, 0};
  return c;
}

// The read comes first because the variants that keep the platform values write back exactly what
// was read. For the others the whole set is replaced.
int32_t WriteVpssGrpParam(uint32_t grp) {
  VPSS_GRP_PARAM_S p{};
  HI_S32 r = HI_MPI_VPSS_GetGrpParam(grp, &p);
  if (r != HI_SUCCESS) return r;
  const uint32_t vt = g_pDspInitPara->viType;
  if (!KeepsPlatformParam(vt)) p = Uses1046Set(vt) ? kParamSet1046 : kParamSetOther;
  return HI_MPI_VPSS_SetGrpParam(grp, &p);
}

int32_t InitVpss(uint32_t grp, const VpssGrpCfg* cfg) {
  if (!cfg) return -1;
  HI_S32 r = HI_MPI_VPSS_CreateGrp(grp, &cfg->grpAttr);
  if (r != HI_SUCCESS) {
    printf("%s(%d):failed with %#x!\n", "InitVpss", __LINE__, r);
    return -1;
  }
  if (WriteVpssGrpParam(grp) != HI_SUCCESS) {
    printf("%s(%d):failed with %#x!\n", "InitVpss", __LINE__, r);
    return -1;
  }
  return StartChannelsAndGroup(grp, cfg->chnEnable, "InitVpss") == HI_SUCCESS ? 0 : -1;
}

int32_t CreateVpssGrp(uint32_t grp, uint32_t type, int32_t pixFmt) {
  const DspInitPara* d = g_pDspInitPara;
  const uint32_t vt = d->viType;
  uint32_t enable[VPSS_MAX_CHN_NUM] = {1, 1, 1, 1, 1};
  // A match rewrites all five switches, not just those in the range: type 13 ends as 0, 0, 1, 1,
  // 0.
  for (const TypeChns& t : kTypeChns)
    if (t.type == type)
      for (uint32_t c = 0; c < VPSS_MAX_CHN_NUM; ++c) enable[c] = c >= t.first && c <= t.last;
  HI_S32 r = SetMemConfig(HI_ID_VPSS, grp);
  if (r != HI_SUCCESS) printf("%s(%d):failed with SetMemConfig %d, s32Ret = %#x!\n", "CreateVpssGrp", __LINE__, grp, r);
  if (IsAny(vt, {30, 33, 36, 43, 44, 45}) && d->dspIdx != 0) SetMemConfigWithMmzZone(HI_ID_VPSS, 0, nullptr);
  VPSS_GRP_ATTR_S a{1920, 1080, pixFmt, HI_FALSE, HI_FALSE, HI_TRUE, HI_TRUE, HI_TRUE, 0};
  const bool hd = vt >= 20 && vt <= 48;
  // The first matching branch wins, so types 11 and 5 get their size on every variant. Type 2 on
  // variant 30 keeps 1920 x 1080, while on variant 10 a group outside the cascade ones drops to
  // 960 x 576.
  if (type == 11) {
    a.u32MaxW = 720, a.u32MaxH = 576;
  } else if (type == 5) {
    a = {3840, 1200, pixFmt, HI_FALSE, HI_FALSE, HI_FALSE, HI_FALSE, HI_FALSE, 1};
  } else if (hd) {
    if (type == 6 || type == 7) a.u32MaxW = 4096, a.u32MaxH = 4080;
  } else if (vt == 4 && d->support720) {
    a.u32MaxW = 704, a.u32MaxH = 576;
  } else if (grp == 80 && bUseVideoCascade) {
    a.u32MaxW = 4096, a.u32MaxH = 4080;
  } else if (grp == g_VideoCascadeInfo[0].vpssGrp || grp == g_VideoCascadeInfo[1].vpssGrp) {
    a.u32MaxW = 1920, a.u32MaxH = 1080;
  } else {
    a.u32MaxW = 960, a.u32MaxH = 576;
  }
  const bool noLocal = d->dspIdx == 0 && !HasLocalViChan();
  const bool hdSet = (vt >= 22 && vt <= 24) || (vt >= 28 && vt <= 36) || (vt >= 43 && vt <= 48);
  // Type 2 depends on the variant alone; types 6 and 7 also qualify when chip 0 has no local VI
  // channel. The die mode leaves its automatic value 0 here.
  if (((type == 6 || type == 7) && noLocal) || ((type == 2 || type == 6 || type == 7) && hdSet)) {
    a.bNrEn = HI_FALSE, a.bHistEn = HI_FALSE, a.enDieMode = 1;
  }
  r = HI_MPI_VPSS_CreateGrp(grp, &a);
  if (r != HI_SUCCESS) {
    printf("%s(%d):failed with vpssGrp %d, s32Ret = %#x!\n", "CreateVpssGrp", __LINE__, grp, r);
    return r;
  }
  r = WriteVpssGrpParam(grp);
  if (r != HI_SUCCESS) {
    printf("%s(%d):failed with %#x!\n", "CreateVpssGrp", __LINE__, r);
    return r;
  }
  r = StartChannelsAndGroup(grp, enable, "CreateVpssGrp");
  // Type 11 alone goes on to the crop. Its 704-wide window starts at 8, which leaves 8 + 704 + 8 =
  // 720, the width the group was created with.
  if (r != HI_SUCCESS || type != 11) return r;
  VPSS_CROP_INFO_S crop{};
  r = HI_MPI_VPSS_GetCropCfg(grp, &crop);
  if (r == HI_SUCCESS) {
    crop.bEnable = HI_TRUE;
    crop.enCropCoordinate = 1;
    crop.stCropRect = {8, 0, 704, d->voStandard == 2 ? 576u : 480u};
    r = HI_MPI_VPSS_SetCropCfg(grp, &crop);
  }
  if (r != HI_SUCCESS) printf("%s(%d):failed with %#x!\n", "CreateVpssGrp", __LINE__, r);
  return r;
}

// The channels are off while the group is reset and come back on only after it.
void ResetVpss(uint32_t grp) {
  for (uint32_t c = 0; c < VPSS_MAX_CHN_NUM; ++c) HI_MPI_VPSS_DisableChn(grp, c);
  HI_MPI_VPSS_ResetGrp(grp);
  for (uint32_t c = 0; c < VPSS_MAX_CHN_NUM; ++c) HI_MPI_VPSS_EnableChn(grp, c);
}

// The range check must come first because it guards the index. A channel owned by another chip is
// ignored.
void ResetMainVpss(uint32_t chan) {
  if (IsViChanInRange(chan) && viParam[chan].ownerChip == g_pDspInitPara->dspIdx) ResetVpss(viParam[chan].mainVpssGrp);
}

int32_t SetDenoiseLevel(uint32_t chan, uint32_t level) {
  if (!IsViChanInRange(chan)) return -1;
  const uint32_t vt = g_pDspInitPara->viType;
  const uint32_t grp = viParam[chan].mainVpssGrp;
  const int32_t L = static_cast<int32_t>(level);
  const bool nrRule = IsAny(vt, {4, 5, 6, 7, 22, 31, 47});
  // The other rules count word 4 down from their highest level; a level above it
  // would wrap the word.
  const int32_t top = Uses1046Set(vt) ? 6 : 8;
  if (!nrRule && L > top) {
    printf("SetDenoiseLevel chan = %d, nf %d above %d refused\n", chan, L, top);
    return -1;
  }
  VPSS_GRP_PARAM_S p{};
  if (HI_MPI_VPSS_GetGrpParam(grp, &p) != HI_SUCCESS) return -1;
  // Level 3 gives group word 5 the value 25 and both channel words the value 10. A channel whose
  // parameters cannot be read is skipped, and channel failures do not change the result.
  if (nrRule) {
    p.au32Param[4] = 2;
    p.au32Param[5] = static_cast<uint32_t>(5 * L + 10);
    if (HI_MPI_VPSS_SetGrpParam(grp, &p) != HI_SUCCESS) return -1;
    for (uint32_t c = 0; c < 4; ++c) {
      VPSS_CHN_NR_PARAM_S nr{};
      if (HI_MPI_VPSS_GetChnNrParam(grp, c, &nr) != HI_SUCCESS) continue;
      nr.au32Param[0] = nr.au32Param[1] = static_cast<uint32_t>(2 * L + 4);
      HI_MPI_VPSS_SetChnNrParam(grp, c, &nr);
    }
    return 0;
  }
  if (Uses1046Set(vt)) {
    p = kParamSet1046;
    // Level 6, the highest, brings word 4 down to 0. Word 7 follows L + 4 except at levels 4 and
    // 5, which give 9 and 12 instead of 8 and 9.
    p.au32Param[4] = static_cast<uint32_t>(2 * (6 - L));
    p.au32Param[7] = L == 4 ? 9 : L == 5 ? 12 : static_cast<uint32_t>(L + 4);
  } else {
    p = kParamSetOther;
    p.au32Param[4] = static_cast<uint32_t>(4 * (8 - L));
    p.au32Param[7] = static_cast<uint32_t>(2 * L);
  }
  return HI_MPI_VPSS_SetGrpParam(grp, &p) == HI_SUCCESS ? 0 : -1;
}

int32_t SetDleFrmDenoise(uint32_t level) {
  // The group is taken from the pool once and kept: a new number on every call
  // would drain the pool, one slot per command.
  if (g_DleDenoiseGrp == 0xFFFFFFFF) {
    uint32_t grp = 0;
    // If the pool refuses, the marker stays unset and the next call asks again.
    int32_t r = QueModuleChanWithGivenNum(kPoolModVpss, kVpssDleDenoiseGrp, &grp);
    if (r != 0) return r;
    g_DleDenoiseGrp = grp;
  }
  VPSS_GRP_PARAM_S p{};
  if (HI_MPI_VPSS_GetGrpParam(g_DleDenoiseGrp, &p) != HI_SUCCESS) return -1;
  const int32_t L = static_cast<int32_t>(level);
  VPSS_GRP_PARAM_S w = kParamSetOther;
  // Above level 8 the subtraction would go negative, so word 4 keeps the group's present value.
  // Word 7 still follows the level: level 10 gives 20.
  w.au32Param[4] = 8 - L < 0 ? p.au32Param[4] : static_cast<uint32_t>(4 * (8 - L));
  w.au32Param[7] = static_cast<uint32_t>(2 * L);
  return HI_MPI_VPSS_SetGrpParam(g_DleDenoiseGrp, &w) == HI_SUCCESS ? 0 : -1;
}

// Only the remembered number is cleared; the slot is not handed back to the pool here.
void ResetDleFrmDenoiseGrp() { g_DleDenoiseGrp = 0xFFFFFFFF; }
