/*
 * Chooses the memory zone of a platform object from the machine variant and hands it to the
 * platform. SetMemConfig reads the variant and chip index from g_pDspInitPara, which must be set
 * by then, and asks MemConfigZone; that sorts the variant into a group and leaves the choice to
 * the rule of the module. Apply then builds the object's address and makes the platform call.
 * SetMemConfigWithMmzZone skips the choice and applies the caller's zone.
 */
#include "core/mem_config.h"

#include <cstdio>
#include <initializer_list>

#include "core/wire/dsp_init_para.h"
#include "platform/mpi_sys.h"
#include "vin/vin_start.h"

namespace {

constexpr const char* kDdr1 = "ddr1";

bool In(uint32_t v, std::initializer_list<uint32_t> set) {
  for (uint32_t s : set)
    if (v == s) return true;
  return false;
}

// Group 1: the variants with one memory zone; group 3: the other variants 20 to 48;
// group 2: everything else.
int Group(uint32_t viType) {
  // This test comes first because 22, 31, 46 and 47 also lie in 20 to 48 and would otherwise fall
  // into group 3.
  if ((viType >= 4 && viType <= 7) || In(viType, {22, 31, 46, 47})) return 1;
  if (viType >= 20 && viType <= 48) return 3;
  return 2;
}

const char* OddDdr1(uint32_t n) { return n % 2 ? kDdr1 : nullptr; }

const char* VdecZone(int g, uint32_t n, uint32_t viType) {
  if (g == 1) return nullptr;
  if (g == 2) return kDdr1;
  // Here the listed channels get ddr1; in the lists below the listed ones stay in the default
  // zone. Channel 4 is in ddr1 on variant 30 but not on variant 23.
  if (In(viType, {30, 33, 36})) return In(n, {2, 4}) ? kDdr1 : nullptr;
  if (In(viType, {23, 32, 38})) return In(n, {1, 4, 5}) ? nullptr : kDdr1;
  if (viType == 35) return In(n, {1, 4, 7}) ? nullptr : kDdr1;
  return In(n, {1, 4, 5, 7}) ? nullptr : kDdr1;
}

const char* VpssZone(int g, uint32_t n, uint32_t viType, uint32_t dspIdx) {
  if (g == 1) return nullptr;
  if (g == 2) return kDdr1;
  if (n == 91) return nullptr;
  bool split = (dspIdx != 0 && In(viType, {21, 25, 26, 27, 38, 40, 41, 42})) || (dspIdx == 0 && viType == 39);
  // A split chip spreads its groups by parity: on variant 21, chip 1, group 2 stays in the default
  // zone and group 3 goes to ddr1, while on chip 0 both go to ddr1.
  return split ? OddDdr1(n) : kDdr1;
}

const char* VoZone(int g, uint32_t dev, uint32_t viType, uint32_t dspIdx, uint32_t hdBuild) {
  if (g == 1) return dev == 0 ? "ddr_hd" : nullptr;
  if (g == 2) return OddDdr1(dev);
  bool buildHd = hdBuild == 2 || hdBuild == 3;
  // Variant 42 is settled completely in this block, so the device rules below do not apply to it.
  if (viType == 42) {
    if (dev == 1) return kDdr1;
    if (dev == 0) return dspIdx == 0 || buildHd ? kDdr1 : nullptr;
    return nullptr;
  }
  if (dev == 0) {
    if (dspIdx == 0 && In(viType, {23, 24, 28, 29, 30, 32, 33, 34, 35, 36, 43, 44, 45, 48})) return "hd";
    if (dspIdx != 0 && In(viType, {40, 41, 48})) return buildHd ? kDdr1 : nullptr;
    return kDdr1;
  }
  if (In(viType, {28, 34})) return "cvbs";
  if (dev == 1 && In(viType, {44, 45})) return "hd1";
  return nullptr;
}

// Encoder groups, VPSS groups and VO devices are numbered by device, the rest by channel.
MPP_CHN_S Object(int32_t modId, uint32_t number) {
  bool byDev = modId == HI_ID_GROUP || modId == HI_ID_VPSS || modId == HI_ID_VOU;
  // Decoder channel 3 becomes device 0, channel 3; VPSS group 3 becomes device 3, channel 0.
  return {modId, byDev ? static_cast<HI_S32>(number) : 0, byDev ? 0 : static_cast<HI_S32>(number)};
}

int32_t Apply(const char* func, int32_t modId, uint32_t number, const char* zone) {
  MPP_CHN_S chn = Object(modId, number);
  HI_S32 r = HI_MPI_SYS_SetMemConf(&chn, zone);
  if (r != HI_SUCCESS) printf("Func: %s HI_MPI_SYS_SetMemConf ERR ! enModId = %d, s32Ret = 0x%x\n", func, modId, r);
  return r;
}

}  // namespace

const char* MemConfigZone(int32_t modId, uint32_t number, uint32_t viType, uint32_t dspIdx, uint32_t hdBuild) {
  int g = Group(viType);
  switch (modId) {
    case HI_ID_VDEC:
      return VdecZone(g, number, viType);
    case HI_ID_GROUP:
    case HI_ID_VENC:
      if (g == 1) return nullptr;
      if (viType == 42 && dspIdx != 0) return kDdr1;
      // An encoder group and the encoder channel of the same number share this rule and so get the
      // same zone.
      return OddDdr1(number);
    case HI_ID_VPSS:
      return VpssZone(g, number, viType, dspIdx);
    case HI_ID_VDA:
    case HI_ID_VIU:
    case HI_ID_PCIV:
      if (g == 1) return nullptr;
      return g == 2 ? OddDdr1(number) : kDdr1;
    case HI_ID_VOU:
      return VoZone(g, number, viType, dspIdx, hdBuild);
    default:
      return nullptr;
  }
}

int32_t SetMemConfig(int32_t modId, uint32_t number) {
  const DspInitPara* dip = g_pDspInitPara;
  return Apply("SetMemConfig", modId, number, MemConfigZone(modId, number, dip->viType, dip->dspIdx, tpBuild));
}

int32_t SetMemConfigWithMmzZone(int32_t modId, uint32_t number, const char* zoneName) {
  return Apply("SetMemConfigWithMmzZone", modId, number, zoneName);
}
